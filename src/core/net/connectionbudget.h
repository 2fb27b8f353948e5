// The most sockets the program holds at once, and who gives way when they are all taken.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAbstractSocket;

// Counts every socket the HTTP client has open, its requests' and the idle
// kept ones, and keeps them under one bound however many retrievals the user
// starts and however slowly a server answers: a process that ran out of
// descriptors could not even wake its own event loop. When all are taken, an
// idle connection closes first, then the request of the oldest superseded
// retrieval fails; a request of the latest retrieval, or one that belongs to
// no retrieval, is never dropped and waits for the next socket to close.
class ConnectionBudget final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionBudget)

public:
    explicit ConnectionBudget(QObject *parent = nullptr);
    ~ConnectionBudget() override;

    // The page, its picture and the configuration need three; the rest is
    // room for superseded retrievals to finish, far below the 1024
    // descriptors a process may have on Linux.
    static constexpr int maxSockets = 32;

    // Numbers a new retrieval; the requests of every earlier one are
    // superseded from now on.
    quint64 beginRetrieval() { return ++latest; }
    quint64 latestRetrieval() const { return latest; }

    // A request that holds sockets while it lives. retrieval names the
    // retrieval it serves now (0: none); giveWay fails it, closing its sockets.
    void enter(QObject *request, std::function<quint64()> retrieval, std::function<void()> giveWay);
    // What closes the oldest idle connection when room is needed; it returns
    // false when there is none.
    void setIdleCloser(std::function<bool()> closeOldest) { closeIdle = std::move(closeOldest); }

    // Whether one more socket may open now. makeRoom: close an idle
    // connection, else drop a superseded request, when all are taken.
    bool mayOpen(const QObject *request, bool makeRoom = true);
    // Counts the socket, now connecting or open, against the bound until it
    // is closed, as the holder's. A socket handed on is tracked again.
    void track(QAbstractSocket *socket, QObject *holder);
    // Runs then once a socket has closed and there is room, waiters in turn;
    // dropped with the waiter.
    void waitForRoom(QObject *waiter, std::function<void()> then);

    int openSockets() const;

private:
    struct Tracked
    {
        QPointer<QAbstractSocket> socket;
        QPointer<QObject> holder;
    };
    struct Request
    {
        QPointer<QObject> request;
        std::function<quint64()> retrieval;
        std::function<void()> giveWay;
    };
    struct Waiter
    {
        QPointer<QObject> waiter;
        std::function<void()> then;
    };

    // Sockets closed since they were tracked no longer count.
    void forgetClosed();
    bool dropSuperseded(const QObject *asking);
    void roomMayHaveCome();
    void wakeWaiters();

    quint64 latest = 0;
    std::vector<Tracked> sockets;
    std::vector<Request> requests;
    std::vector<Waiter> waiters;
    std::function<bool()> closeIdle;
    bool wakeQueued = false;
};
