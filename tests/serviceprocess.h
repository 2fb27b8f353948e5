// The fake service in a process of its own, for the tests whose client must not share a thread
// or a descriptor table with the service.
#pragma once

#include "testsupport.h"

#include <QList>
#include <QProcess>
#include <QTest>
#include <QUrl>

// The fake service in a process of its own, so that it sends as fast as the
// system takes the bytes, whatever this thread is busy with, as a hostile
// server would, and so that the descriptors this process counts are the
// client's alone; it reports each connection the client closes.
class ServiceProcess final
{
public:
    explicit ServiceProcess(const QStringList &faults)
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                if (port == 0)
                    port = line.toUShort();
                else if (line.startsWith(QLatin1String("CLOSED ")))
                    closed.append(QUrl(line.mid(7)));
                else if (line == QLatin1String("HEALTHY"))
                    healthy = true;
            }
        });
        process.start(siblingProgram(QStringLiteral("fake-meteo-service")), faults);
    }
    ~ServiceProcess()
    {
        process.kill();
        process.waitForFinished();
    }
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    // Waits for the port it listens on.
    bool started()
    {
        return QTest::qWaitFor([this] { return port != 0; }, 20000);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    // The connections the client closed, by their last request.
    const QList<QUrl> &closedByClient() const { return closed; }

    // Ends every fault, and waits until the service says that it has; started with --commands.
    bool turnHealthy()
    {
        healthy = false;
        process.write("healthy\n");
        return QTest::qWaitFor([this] { return healthy; }, 20000);
    }

private:
    QProcess process;
    quint16 port = 0;
    QList<QUrl> closed;
    bool healthy = false;
};
