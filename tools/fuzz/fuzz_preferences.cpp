// The preferences store's file as found at start: opened, and the three
// texts of the saved location read from it.
#include "core/store/filewriter.h"
#include "core/store/preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

// Made once in LLVMFuzzerInitialize and kept for the whole process, so each input overwrites the
// same file in one temporary folder.
QCoreApplication *application = nullptr;
QTemporaryDir *folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QCoreApplication(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = folder->filePath(QStringLiteral("location.ini"));
    {
        // The inner block closes the file, which flushes the bytes to disk before Preferences is
        // given the folder.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    FileWriter writer;
    Preferences preferences(folder->path(), writer);
    bool done = false;
    preferences.request(application, [&done](PreferencesStore *store) {
        if (store) {
            (void)store->getString(PreferenceKey::City);
            (void)store->getString(PreferenceKey::Row);
            (void)store->getString(PreferenceKey::Col);
        }
        done = true;
    });
    // The callback writes to the local done, so this function must not return before it has run. A
    // null store skips the reads but still ends the wait.
    while (!done)
        QCoreApplication::processEvents();
    return 0;
}
