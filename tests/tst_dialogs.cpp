// The information dialogs by themselves: the About box and its text, the gestures help, and the
// legend dialog's size, zoom limits and closing tap.
#include "core/base/assetkeys.h"
#include "core/base/assets.h"
#include "core/zoom/zoomcontroller.h"
#include "testsupport.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/gestureshelp.h"
#include "ui/dialogs/legenddialog.h"
#include "ui/page/pageframe.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QString legendKey = assetkeys::legend;

// A window that is all page frame, over an empty page.
struct Framed
{
    Framed()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        frame = new PageFrame(&window);
        layout->addWidget(frame);
        frame->setBody(new QWidget);
        window.resize(800, 600);
        window.show();
    }

    QWidget window;
    PageFrame *frame = nullptr;
};

// Where a widget lies in the content it belongs to.
QRect inContent(const QWidget *widget, const QWidget *content)
{
    return QRect(widget->mapTo(content, QPoint()), widget->size());
}

bool isLatin(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The legend in a frame, as the menu's command opens it.
struct OpenLegend
{
    explicit OpenLegend(const SizedPicture &legend = SizedPicture(shippedLegendBytes()))
    {
        dialog = new LegendDialog(legend, controller);
        QObject::connect(dialog, &LegendDialog::closeRequested, framed.frame,
                         &PageFrame::closeDialog);
        framed.frame->openDialog(dialog, LegendDialog::options());
    }

    ZoomView *zoom() const { return dialog->zoomView(); }
    bool isOpen() const { return framed.frame->dialog() == dialog; }

    Framed framed;
    std::shared_ptr<ZoomController> controller = std::make_shared<ZoomController>();
    LegendDialog *dialog = nullptr;
};

void wheel(QWidget *widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestDialogs final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void aboutText_data();
    void aboutText();
    void aboutBoxLaysOutItsColumn();
    void aboutTextCanBeSelected();
    void gesturesHelpLaysOutItsColumn();
    void okOnlyAsksToClose_data();
    void okOnlyAsksToClose();
    void legendFillsTheHeightInItsOwnShape();
    void legendZoomStopsAtItsLimits();
    void legendClosesOnASingleTapOnly_data();
    void legendClosesOnASingleTapOnly();
    void legendReadsTheShippedPictureWhenGivenNone();

private:
    QPointingDevice *touchScreen = nullptr;
};

void TestDialogs::initTestCase()
{
    touchScreen = QTest::createTouchDevice();
    QVERIFY(!QImage(assetPath(legendKey)).isNull());
}

void TestDialogs::aboutText_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("versionLine");

    QTest::newRow("before the information arrives") << "meteo.pl"
                                                    << "Unknown"
                                                    << "Версия Unknown";
    QTest::newRow("the baked version") << "meteo.pl"
                                       << "1.0.0"
                                       << "Версия 1.0.0";
    QTest::newRow("a per-cent sign stays") << "meteo.pl"
                                           << "1.0%"
                                           << "Версия 1.0%";
    QTest::newRow("a placeholder in the version is not filled again") << "meteo.pl"
                                                                      << "2.%s"
                                                                      << "Версия 2.%s";
    QTest::newRow("an argument marker stays") << "meteo.pl"
                                              << "%1 %L2"
                                              << "Версия %1 %L2";
    QTest::newRow("a placeholder in the site's name is not the template's") << "meteo%s.pl"
                                                                            << "1.0.0"
                                                                            << "Версия 1.0.0";
    QTest::newRow("empty version") << "meteo.pl"
                                   << ""
                                   << "Версия ";
}

void TestDialogs::aboutText()
{
    QFETCH(QString, site);
    QFETCH(QString, version);
    QFETCH(QString, versionLine);

    const QStringList lines = AboutDialog::aboutText(site, version).split(u'\n');
    QCOMPARE(lines.mid(0, 6), (QStringList{"Прогноз погоды в Калининградской области РФ,",
                                           "республике Беларусь и республике Польша",
                                           "по данным сайта " + site, "", versionLine, ""}));
    // Then our own credit: the program, where its forecasts come from, and its licence.
    const QString credit = lines.mid(6).join(u'\n');
    QVERIFY(lines.size() > 6);
    QVERIFY(!lines.at(6).isEmpty());
    QVERIFY(credit.contains(QStringLiteral("Прогноз погоды")));
    QVERIFY(credit.contains(site));
    QVERIFY(credit.contains(QStringLiteral("лиценз")));
}

void TestDialogs::aboutBoxLaysOutItsColumn()
{
    Framed framed;
    auto *about = new AboutDialog(AboutDialog::aboutText(QStringLiteral("meteo.pl"), "1.0.0"));
    framed.frame->openDialog(about);
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));

    const QRect picture = inContent(about->picture(), about);
    const QRect text = inContent(about->textLabel(), about);
    const QRect ok = inContent(about->okButton(), about);
    QCOMPARE(picture.size(), QSize(64, 64));
    QCOMPARE(picture.top(), 20);
    QVERIFY(qAbs(picture.center().x() - about->rect().center().x()) <= 1);
    QCOMPARE(text.top(), picture.bottom() + 1 + 5);
    QVERIFY(qAbs(text.center().x() - about->rect().center().x()) <= 1);
    QCOMPARE(ok.top(), text.bottom() + 1 + 20);
    QCOMPARE(ok.right(), about->rect().right());
    QCOMPARE(ok.bottom(), about->rect().bottom());
    // Each line starts at the block's left edge.
    QCOMPARE(about->textLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QTRY_VERIFY(!about->picture()->pixmap().isNull());
}

void TestDialogs::aboutTextCanBeSelected()
{
    Framed framed;
    auto *about = new AboutDialog(AboutDialog::aboutText(QStringLiteral("meteo.pl"), "1.0.0"));
    framed.frame->openDialog(about);
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));
    QLabel *text = about->textLabel();
    const int y = text->fontMetrics().height() / 2;
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(1, y));
    QTest::mouseMove(text, QPoint(text->width() / 2, y));
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() / 2, y));
    QVERIFY(text->hasSelectedText());
    QVERIFY(QStringLiteral("Прогноз погоды в Калининградской области РФ,")
                .startsWith(text->selectedText()));
    // And copied: the dialog holds back the page's shortcuts, not the label's own keys.
    QVERIFY(QTest::qWaitForWindowActive(&framed.window));
    text->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text->selectedText());
    // Selecting is no click outside: the box stays.
    QCOMPARE(framed.frame->dialog(), about);
}

void TestDialogs::gesturesHelpLaysOutItsColumn()
{
    Framed framed;
    auto *help = new GesturesHelp;
    framed.frame->openDialog(help);
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));

    QStringList texts;
    for (const QLabel *line : help->lines())
        texts.append(line->text());
    QCOMPARE(texts,
             (QStringList{"Двойной тап по графику прогноза погоды - убрать/показать легенду",
                          "Свайп вниз - обновить прогноз погоды",
                          "Щипок двумя пальцами - увеличить/уменьшить график прогноза погоды"}));
    QCOMPARE(help->heading()->text(), QStringLiteral("Справка по жестам"));

    const int middle = help->rect().center().x();
    const QRect picture = inContent(help->picture(), help);
    const QRect heading = inContent(help->heading(), help);
    QCOMPARE(picture.size(), QSize(64, 64));
    QCOMPARE(picture.top(), 20);
    QVERIFY(qAbs(picture.center().x() - middle) <= 1);
    QCOMPARE(heading.top(), picture.bottom() + 1 + 5);
    QVERIFY(qAbs(heading.center().x() - middle) <= 1);
    int below = heading.bottom() + 1 + 20;
    for (const QLabel *line : help->lines()) {
        const QRect at = inContent(line, help);
        QCOMPARE(at.top(), below);
        QCOMPARE(at.left(), 0);
        QCOMPARE(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        below = at.bottom() + 1 + 5;
    }
    const QRect ok = inContent(help->okButton(), help);
    QCOMPARE(ok.top(), below - 5 + 20);
    QCOMPARE(ok.right(), help->rect().right());
    QTRY_VERIFY(!help->picture()->pixmap().isNull());
}

void TestDialogs::okOnlyAsksToClose_data()
{
    QTest::addColumn<bool>("about");
    QTest::newRow("About box") << true;
    QTest::newRow("gestures help") << false;
}

void TestDialogs::okOnlyAsksToClose()
{
    QFETCH(bool, about);
    Framed framed;
    QWidget *content = nullptr;
    QAbstractButton *ok = nullptr;
    std::unique_ptr<QSignalSpy> spy;
    if (about) {
        auto *dialog = new AboutDialog(QStringLiteral("текст"));
        spy = std::make_unique<QSignalSpy>(dialog, &AboutDialog::closeRequested);
        std::tie(content, ok) = std::pair(dialog, dialog->okButton());
    } else {
        auto *dialog = new GesturesHelp;
        spy = std::make_unique<QSignalSpy>(dialog, &GesturesHelp::closeRequested);
        std::tie(content, ok) = std::pair(dialog, dialog->okButton());
    }
    const QSignalSpy &asked = *spy;
    QVERIFY(QTest::qWaitForWindowActive(&framed.window));
    framed.frame->openDialog(content);

    // Latin O and K, unlike the menu's.
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(isLatin(ok->text()));
    QCOMPARE(ok->accessibleName(), QStringLiteral("OK"));
    // The dialog opens with the keyboard on it: Enter presses it.
    QCOMPARE(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(asked.size(), 1);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(asked.size(), 2);
    // Asking is all it does: closing is the owner's.
    QCOMPARE(framed.frame->dialog(), content);
}

void TestDialogs::legendFillsTheHeightInItsOwnShape()
{
    OpenLegend legend;
    QVERIFY(QTest::qWaitForWindowExposed(&legend.framed.window));
    const QRect card = legend.framed.frame->dialogHost()->card()->geometry();
    QCOMPARE(card.height(), 600 - 2 * DialogHost::insetY);
    const QRect view(legend.zoom()->mapTo(legend.framed.frame->dialogHost()->card(), QPoint()),
                     legend.zoom()->size());
    QCOMPARE(view, QRect(QPoint(5, 5), card.size() - QSize(10, 10)));
    QVERIFY(qAbs(double(view.width()) / view.height() - 560.0 / 1320) < 0.005);

    // The legend stretched over the whole view, with the legend pane's settings.
    auto *picture = qobject_cast<PictureView *>(legend.zoom()->content());
    QVERIFY(picture);
    QCOMPARE(picture->size(), view.size());
    // Decoded at the size it is shown, which is less than the legend's own.
    QTRY_COMPARE(picture->image().size(), view.size());
    QVERIFY(legend.zoom()->isPanEnabled());
    QVERIFY(legend.zoom()->isZoomEnabled());
    QCOMPARE(legend.zoom()->controller(), legend.controller.get());
    QCOMPARE(legend.controller->scale(), 1.0);
}

void TestDialogs::legendZoomStopsAtItsLimits()
{
    OpenLegend legend;
    QVERIFY(QTest::qWaitForWindowExposed(&legend.framed.window));
    QCOMPARE(legend.zoom()->minimumScale(), 0.8);
    QCOMPARE(legend.zoom()->maximumScale(), 2.0);

    auto *picture = qobject_cast<PictureView *>(legend.zoom()->content());
    QTRY_COMPARE(picture->image().size(), legend.zoom()->size());

    wheel(legend.zoom(), 20);
    QCOMPARE(legend.controller->scale(), 2.0);
    // Sharp at twice the size: the legend's own pixels, all of them.
    QTRY_COMPARE(picture->image().size(), (legend.zoom()->size() * 2).boundedTo(QSize(560, 1320)));
    // Bounded by its own edges, the legend never gets smaller than the view: zooming out
    // stops at the fitted size, above the range's 0.8.
    wheel(legend.zoom(), -40);
    QCOMPARE(legend.controller->scale(), 1.0);
    QTRY_COMPARE(picture->image().size(), legend.zoom()->size());
    QVERIFY(legend.isOpen());
}

void TestDialogs::legendClosesOnASingleTapOnly_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("closes");

    QTest::newRow("click") << "click" << true;
    QTest::newRow("click after zooming in") << "zoom click" << true;
    QTest::newRow("press and release with a tremor under the drag distance") << "tremor" << true;
    QTest::newRow("tap of one finger") << "tap" << true;
    QTest::newRow("drag") << "drag" << false;
    QTest::newRow("drag that comes back to where it started") << "drag back" << false;
    QTest::newRow("pinch") << "pinch" << false;
    QTest::newRow("two fingers that rest and lift") << "two fingers" << false;
    QTest::newRow("wheel") << "wheel" << false;
}

void TestDialogs::legendClosesOnASingleTapOnly()
{
    QFETCH(QString, gesture);
    QFETCH(bool, closes);

    OpenLegend legend;
    QVERIFY(QTest::qWaitForWindowExposed(&legend.framed.window));
    QSignalSpy closed(legend.framed.frame, &PageFrame::dialogClosed);
    ZoomView *zoom = legend.zoom();
    const QPoint at = zoom->rect().center();
    const int slop = QGuiApplication::styleHints()->startDragDistance();

    if (gesture == QLatin1String("click")) {
        QTest::mouseClick(zoom, Qt::LeftButton, {}, at);
    } else if (gesture == QLatin1String("zoom click")) {
        wheel(zoom, 3);
        QVERIFY(legend.controller->scale() > 1.0);
        QTest::mouseClick(zoom, Qt::LeftButton, {}, at);
    } else if (gesture == QLatin1String("tremor")) {
        QTest::mousePress(zoom, Qt::LeftButton, {}, at);
        QTest::mouseMove(zoom, at + QPoint(slop - 1, 0));
        QTest::mouseRelease(zoom, Qt::LeftButton, {}, at + QPoint(slop - 1, 0));
    } else if (gesture == QLatin1String("tap")) {
        QTest::touchEvent(zoom, touchScreen).press(0, at);
        QTest::touchEvent(zoom, touchScreen).release(0, at);
    } else if (gesture == QLatin1String("drag")) {
        wheel(zoom, 3);
        QTest::mousePress(zoom, Qt::LeftButton, {}, at);
        QTest::mouseMove(zoom, at + QPoint(30, 60), 16);
        QTest::mouseRelease(zoom, Qt::LeftButton, {}, at + QPoint(30, 60), 16);
    } else if (gesture == QLatin1String("drag back")) {
        QTest::mousePress(zoom, Qt::LeftButton, {}, at);
        QTest::mouseMove(zoom, at + QPoint(0, 4 * slop), 16);
        QTest::mouseMove(zoom, at, 16);
        QTest::mouseRelease(zoom, Qt::LeftButton, {}, at, 16);
    } else if (gesture == QLatin1String("pinch")) {
        const QPoint left = at - QPoint(40, 0);
        const QPoint right = at + QPoint(40, 0);
        QTest::touchEvent(zoom, touchScreen).press(0, left).press(1, right);
        QTest::touchEvent(zoom, touchScreen)
            .move(0, left - QPoint(20, 0))
            .move(1, right + QPoint(20, 0));
        QTest::touchEvent(zoom, touchScreen)
            .release(0, left - QPoint(20, 0))
            .release(1, right + QPoint(20, 0));
        QVERIFY(legend.controller->scale() > 1.0);
    } else if (gesture == QLatin1String("two fingers")) {
        QTest::touchEvent(zoom, touchScreen).press(0, at).press(1, at + QPoint(60, 0));
        QTest::touchEvent(zoom, touchScreen).release(0, at).release(1, at + QPoint(60, 0));
    } else {
        wheel(zoom, 2);
        wheel(zoom, -1);
    }

    QCOMPARE(closed.size(), closes ? 1 : 0);
    QCOMPARE(legend.framed.frame->dialog() == nullptr, closes);
}

void TestDialogs::legendReadsTheShippedPictureWhenGivenNone()
{
    OpenLegend legend{SizedPicture()};
    QVERIFY(QTest::qWaitForWindowExposed(&legend.framed.window));
    auto *picture = qobject_cast<PictureView *>(legend.zoom()->content());
    // The card takes the legend's shape once the legend is there.
    QTRY_VERIFY(qAbs(double(legend.zoom()->width()) / legend.zoom()->height() - 560.0 / 1320) <
                0.005);
    QTRY_COMPARE(picture->image().size(), legend.zoom()->size());
    QCOMPARE(legend.framed.frame->dialogHost()->card()->height(), 600 - 2 * DialogHost::insetY);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
