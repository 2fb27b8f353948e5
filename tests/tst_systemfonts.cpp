// The texts of the menus and dialogs find the font the system names for them,
// with its Cyrillic, not a fallback of another look.

#include "ui/common/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

class TestSystemFonts final : public QObject
{
    Q_OBJECT

private slots:
    void applicationFontIsTheSystemsOwn();
};

void TestSystemFonts::applicationFontIsTheSystemsOwn()
{
#ifndef Q_OS_WIN
    QSKIP("elsewhere the system's font is a fontconfig alias, found under another name");
#endif
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        QSKIP("only the windows platform reads the system's fonts; offscreen has none of them");
    theme::apply(*qApp);
    const QFont font = QApplication::font();
    const QString found = QFontInfo(font).family();
    QVERIFY2(found == font.family(),
             qPrintable(QStringLiteral("%1 asked, %2 found").arg(font.family(), found)));
    QVERIFY(QFontDatabase::writingSystems(found).contains(QFontDatabase::Cyrillic));
}

QTEST_MAIN(TestSystemFonts)
#include "tst_systemfonts.moc"
