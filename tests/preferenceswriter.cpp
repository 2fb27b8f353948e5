// Saves two locations in turn, as fast as the store takes them, until it is
// killed: the fault matrix kills it in the middle of a save.
//
//     preferences-writer FOLDER
#include "core/store/filewriter.h"
#include "core/store/preferences.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    FileWriter writer;
    Preferences preferences(QString::fromLocal8Bit(argv[1]), writer);
    int turn = 0;
    std::function<void(PreferencesStore *)> save;
    save = [&](PreferencesStore *store) {
        if (!store)
            QCoreApplication::exit(1);
        const bool first = turn++ % 2 == 0;
        store->setString(PreferenceKey::City,
                         first ? QStringLiteral("Калининград") : QStringLiteral("Гусев"));
        store->setString(PreferenceKey::Row, first ? QStringLiteral("339") : QStringLiteral("340"));
        store->setString(PreferenceKey::Col, first ? QStringLiteral("241") : QStringLiteral("267"));
        if (turn == 1) {
            std::printf("saving\n");
            std::fflush(stdout);
        }
        // The save reaches the file on the next turn; then the next one.
        QTimer::singleShot(1, &app, [&, store] { save(store); });
    };
    preferences.request(&app, save);
    return app.exec();
}
