// The city list's entries, layout, keyboard, typing to find a city, and scrolling.
#include "ui/dialogs/cityselectiondialog.h"

#include "core/base/global.h"
#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int entryWidth = 250;
constexpr int entryHeight = int(theme::menuHeight);
constexpr int gapBeforeOk = 30;
constexpr int markWidth = 24;
// Longer than Qt's pause for item views: a name is looked for in the middle too, and a user
// reading the list types more slowly than one who knows its start.
constexpr int typingPauseMs = 1000;

// One city of the list: the whole 250 x menuHeight area reacts, on a
// transparent background; the current city carries a check mark.
class CityEntryButton final : public QAbstractButton
{
public:
    CityEntryButton(const CityEntry &entry, bool marked, QWidget *parent)
        : QAbstractButton(parent)
        , marked(marked)
    {
        setText(u' ' + entry.name);
        setAccessibleName(entry.name);
        if (marked)
            setAccessibleDescription(QStringLiteral("текущий город"));
        setFixedSize(entryWidth, entryHeight);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        setFont(bold);
        if (QFontMetrics(bold).horizontalAdvance(text()) > textRect().width())
            setToolTip(entry.name);
    }

    QSize sizeHint() const override { return {entryWidth, entryHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor blue = QColor::fromRgba(theme::labelBlue);

        // Focus and hover are shown; at rest the entry has no background. The wash is strongest
        // while pressed, faintest under the pointer.
        constexpr float pressedTint = 0.22f;
        constexpr float focusTint = 0.14f;
        constexpr float hoverTint = 0.07f;
        if (hasFocus() || underMouse() || isDown()) {
            QColor tint = blue;
            tint.setAlphaF(isDown() ? pressedTint : hasFocus() ? focusTint : hoverTint);
            painter.setPen(hasFocus() ? QPen(blue, 1.5) : QPen(Qt::NoPen));
            painter.setBrush(tint);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme::labelCornerRadius,
                                    theme::labelCornerRadius);
        }
        if (marked) {
            const QPointF origin(width() - markWidth + 5, height() / 2.0);
            QPainterPath check;
            check.moveTo(origin + QPointF(0, 0));
            check.lineTo(origin + QPointF(4.5, 4.5));
            check.lineTo(origin + QPointF(13, -5));
            painter.setPen(QPen(blue, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(check);
        }
        painter.setPen(blue);
        const QRect area = textRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }

private:
    // The mark's place stays free on every entry, so the names line up.
    QRect textRect() const { return QRect(0, 0, entryWidth - markWidth, entryHeight); }

    const bool marked;
};

QStringList namesOf(const QList<CityEntry> &entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const CityEntry &entry : entries)
        names.append(entry.name);
    return names;
}

// White on blue while the typed text finds a city, on red while it finds none.
QString typedLabelStyle(bool unmatched)
{
    const QRgb background = unmatched ? theme::errorRed : theme::labelBlue;
    return QStringLiteral("QLabel { background: %1; color: white;"
                          " border-radius: 4px; padding: 2px 6px; }")
        .arg(QColor::fromRgba(background).name());
}

bool hasCommandModifier(const QKeyEvent &event)
{
    return event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

CitySelectionDialog::CitySelectionDialog(QList<CityEntry> cities, const QString &currentCity,
                                         const CityNames &otherNames, QWidget *parent)
    : QWidget(parent)
    , entries(std::move(cities))
    , search(namesOf(entries), otherNames)
    , scroll(new QScrollArea(this))
    , column(new QWidget)
    , ok(new QPushButton(QStringLiteral("OK"), column))
    , typedLabel(new QLabel(this))
{
    setAccessibleName(QStringLiteral("Выбрать город"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Whenever there is something to scroll the bar is there, its thumb
    // drawn plainly at rest, not only while scrolling.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    theme::makeSlim(*scroll->verticalScrollBar());
    scroll->setFocusPolicy(Qt::NoFocus);

    auto *list = new QVBoxLayout(column);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CityEntry &entry = entries.at(i);
        debugPrint(QStringLiteral(" List<dynamic> [...] = ") + loggedValue(entry.textForm));
        if (marked < 0 && entry.name == currentCity)
            marked = i;
        auto *button = new CityEntryButton(entry, marked == i, column);
        button->installEventFilter(this);
        connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        list->addWidget(button);
        buttons.append(button);
    }
    list->addSpacing(gapBeforeOk);
    auto *okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(ok);
    list->addLayout(okRow);
    list->addStretch();
    ok->setAutoDefault(true);
    ok->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, &CitySelectionDialog::closeRequested);

    scroll->setWidget(column);
    // The list lies on the card itself: only after setWidget(), which fills the column's
    // background.
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    setFocusProxy(buttons.isEmpty() ? static_cast<QWidget *>(ok) : buttons.first());

    typedLabel->setTextFormat(Qt::PlainText);
    typedLabel->setStyleSheet(typedLabelStyle(false));
    typedLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    typedLabel->hide();
    typingTimer.setSingleShot(true);
    typingTimer.setInterval(qMax(QApplication::keyboardInputInterval(), typingPauseMs));
    connect(&typingTimer, &QTimer::timeout, this, &CitySelectionDialog::pauseTyping);
}

CitySelectionDialog::~CitySelectionDialog() = default;

QSize CitySelectionDialog::sizeHint() const
{
    const QSize content = column->sizeHint();
    const int frame = 2 * scroll->frameWidth();
    QSize hint(content.width() + frame, content.height() + frame);
    if (hint.height() > maximumHeight()) {
        hint.setHeight(maximumHeight());
        hint.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
    }
    return hint;
}

QSize CitySelectionDialog::minimumSizeHint() const
{
    // A few entries at least, to make a list.
    constexpr int leastEntriesShown = 3;
    const QSize hint = sizeHint();
    return {hint.width(), qMin(hint.height(), leastEntriesShown * entryHeight)};
}

bool CitySelectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    const qsizetype index = buttons.indexOf(qobject_cast<QAbstractButton *>(watched));
    if (event->type() == QEvent::FocusIn && index >= 0) {
        current = index;
        // A press must not move the entry under the pointer before its release lands on it.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
            revealCurrent();
    } else if (event->type() == QEvent::KeyPress) {
        const auto &key = *static_cast<QKeyEvent *>(event);
        followKeyTimes(key.timestamp());
        if (index >= 0 && moveByKey(key))
            return true;
        if (index >= 0 && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
            // The keyboard still stands where the last match left it, which is not what a typo
            // meant: only a text that finds a city, or none, lets Enter choose.
            if (!unmatched)
                choose(index);
            return true;
        }
        if (!hasCommandModifier(key) && key.key() == Qt::Key_Backspace)
            return takeBackTyped();
        if (!hasCommandModifier(key) && typeAhead(key.text()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CitySelectionDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !hasCommandModifier(*event)) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CitySelectionDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shownOnce)
        return;
    shownOnce = true;
    // Shown on its own, without a host to give it the keyboard.
    focusProxy()->setFocus(Qt::OtherFocusReason);
}

void CitySelectionDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTypedLabel();
    // A host that sizes the dialog after showing it must not hide the
    // current city again.
    if (shownOnce && buttons.contains(qobject_cast<QAbstractButton *>(focusWidget())))
        revealCurrent();
}

bool CitySelectionDialog::focusNextPrevChild(bool next)
{
    // The list is one stop, "OK" the other: Tab never walks every city.
    QWidget *target = focusWidget() == ok && !buttons.isEmpty() ? buttons.at(current) : ok;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CitySelectionDialog::choose(qsizetype index)
{
    const CityEntry entry = entries.at(index);
    QPointer<CitySelectionDialog> self(this);
    emit citySelected(entry);
    if (self)
        emit closeRequested();
}

void CitySelectionDialog::moveTo(qsizetype index)
{
    current = qBound<qsizetype>(0, index, buttons.size() - 1);
    buttons.at(current)->setFocus(Qt::OtherFocusReason);
    revealCurrent();
}

bool CitySelectionDialog::moveByKey(const QKeyEvent &event)
{
    if (hasCommandModifier(event) || buttons.isEmpty())
        return false;
    const qsizetype page = qMax(1, scroll->viewport()->height() / entryHeight - 1);
    switch (event.key()) {
    case Qt::Key_Up:
        moveTo(current - 1);
        return true;
    case Qt::Key_Down:
        moveTo(current + 1);
        return true;
    case Qt::Key_Home:
        moveTo(0);
        return true;
    case Qt::Key_End:
        moveTo(buttons.size() - 1);
        return true;
    case Qt::Key_PageUp:
        moveTo(current - page);
        return true;
    case Qt::Key_PageDown:
        moveTo(current + page);
        return true;
    default:
        return false;
    }
}

bool CitySelectionDialog::typeAhead(const QString &text)
{
    if (text.isEmpty() || buttons.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isPrint())
            return false;
    }
    // A blank within a name being typed belongs to it; otherwise Space
    // stays the key that presses the focused entry or "OK".
    if (typed.isEmpty() && text.front().isSpace())
        return false;
    typed += text;
    findTyped();
    return true;
}

bool CitySelectionDialog::takeBackTyped()
{
    if (typed.isEmpty())
        return false;
    typed.chop(1);
    if (typed.isEmpty())
        forgetTyped();
    else
        findTyped();
    return true;
}

void CitySelectionDialog::findTyped()
{
    typingTimer.start();
    const qsizetype found = search.find(typed);
    // With no city to go to, the keyboard stays where it was.
    if (found >= 0)
        moveTo(found);
    if (unmatched != (found < 0)) {
        unmatched = found < 0;
        typedLabel->setStyleSheet(typedLabelStyle(unmatched));
    }
    typedLabel->setText(typed);
    typedLabel->adjustSize();
    placeTypedLabel();
    typedLabel->show();
    typedLabel->raise();
}

void CitySelectionDialog::followKeyTimes(quint64 timestamp)
{
    // X and Windows stamp every key with the time it was pressed. On a busy machine keys typed
    // in a quick burst can arrive after the pause's timer has run, and a pause can pass while
    // the program runs nothing at all: where both keys carry a time, those times decide whether
    // the typing went on, so a burst is never cut in two and Enter after a miss stays refused.
    if (timestamp != 0 && lastKeyTime != 0 && timestamp >= lastKeyTime) {
        const bool goesOn = timestamp - lastKeyTime < quint64(typingTimer.interval());
        if (goesOn && typed.isEmpty() && !pausedTyped.isEmpty()) {
            typed = pausedTyped;
            findTyped();
        } else if (!goesOn && !typed.isEmpty()) {
            forgetTyped();
        }
    }
    pausedTyped.clear();
    lastKeyTime = timestamp;
}

void CitySelectionDialog::pauseTyping()
{
    const QString before = typed;
    forgetTyped();
    pausedTyped = before;
}

void CitySelectionDialog::forgetTyped()
{
    typingTimer.stop();
    typed.clear();
    unmatched = false;
    typedLabel->setStyleSheet(typedLabelStyle(false));
    typedLabel->hide();
}

void CitySelectionDialog::placeTypedLabel()
{
    // In the list's top right corner, clear of the scrollbar.
    constexpr int typedLabelInset = 3;
    const QRect list(scroll->viewport()->mapTo(this, QPoint(0, 0)), scroll->viewport()->size());
    typedLabel->move(list.right() - typedLabel->width() - typedLabelInset,
                     list.top() + typedLabelInset);
}

void CitySelectionDialog::revealCurrent()
{
    if (!buttons.isEmpty())
        scroll->ensureWidgetVisible(buttons.at(current), 0, entryHeight);
}
