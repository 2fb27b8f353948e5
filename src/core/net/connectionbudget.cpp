// Counting the open sockets, making room by closing idle and superseded ones, and waking waiters.
#include "core/net/connectionbudget.h"

#include <QAbstractSocket>
#include <algorithm>

ConnectionBudget::ConnectionBudget(QObject *parent)
    : QObject(parent)
{}

ConnectionBudget::~ConnectionBudget()
{
    for (const Tracked &tracked : sockets) {
        if (tracked.socket)
            tracked.socket->disconnect(this);
    }
}

void ConnectionBudget::enter(QObject *request, std::function<quint64()> retrieval,
                             std::function<void()> giveWay)
{
    // Requests never sign off; those destroyed since are cleared out here, which keeps the list
    // from growing.
    std::erase_if(requests, [](const Request &r) { return !r.request; });
    requests.push_back(Request{
        .request = request, .retrieval = std::move(retrieval), .giveWay = std::move(giveWay)});
}

int ConnectionBudget::openSockets() const
{
    return int(std::count_if(sockets.begin(), sockets.end(), [](const Tracked &tracked) {
        return tracked.socket && tracked.socket->state() != QAbstractSocket::UnconnectedState;
    }));
}

// Each turn frees something or gives up: an idle connection first, a superseded request only if
// none could be closed. The count is repeated at once, so giveWay must have closed its sockets by
// the time it returns.
bool ConnectionBudget::mayOpen(const QObject *request, bool makeRoom)
{
    forgetClosed();
    while (int(sockets.size()) >= maxSockets) {
        if (!makeRoom)
            return false;
        if (!(closeIdle && closeIdle()) && !dropSuperseded(request))
            return false;
        forgetClosed();
    }
    return true;
}

void ConnectionBudget::forgetClosed()
{
    std::erase_if(sockets, [](const Tracked &tracked) {
        return !tracked.socket || tracked.socket->state() == QAbstractSocket::UnconnectedState;
    });
}

bool ConnectionBudget::dropSuperseded(const QObject *asking)
{
    // The oldest retrieval's request that holds a socket: giving way frees something.
    const Request *oldest = nullptr;
    quint64 oldestRetrieval = 0;
    for (const Request &r : requests) {
        if (!r.request || r.request == asking)
            continue;
        const quint64 retrieval = r.retrieval ? r.retrieval() : 0;
        // Zero means no retrieval, and the latest is still wanted. With latest at 5 and holders
        // serving 0, 3, 4 and 5, the request for 3 gives way; if that one is asking, 4 does.
        if (retrieval == 0 || retrieval >= latest)
            continue;
        const bool holdsSocket =
            std::any_of(sockets.begin(), sockets.end(),
                        [&](const Tracked &tracked) { return tracked.holder == r.request; });
        if (holdsSocket && (!oldest || retrieval < oldestRetrieval)) {
            oldest = &r;
            oldestRetrieval = retrieval;
        }
    }
    if (!oldest)
        return false;
    // It may leave the list while it gives way.
    const std::function<void()> giveWay = oldest->giveWay;
    giveWay();
    return true;
}

void ConnectionBudget::track(QAbstractSocket *socket, QObject *holder)
{
    // A socket passed from one request to another only changes holder, so it is neither counted
    // nor connected twice.
    for (Tracked &tracked : sockets) {
        if (tracked.socket == socket) {
            tracked.holder = holder;
            return;
        }
    }
    sockets.push_back(Tracked{.socket = socket, .holder = holder});
    connect(socket, &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState state) {
                if (state == QAbstractSocket::UnconnectedState)
                    roomMayHaveCome();
            });
    // A socket may be deleted without reporting a state change first, and that frees a place as
    // well.
    connect(socket, &QObject::destroyed, this, &ConnectionBudget::roomMayHaveCome);
}

void ConnectionBudget::waitForRoom(QObject *waiter, std::function<void()> then)
{
    waiters.push_back(Waiter{.waiter = waiter, .then = std::move(then)});
    // Room may exist already, in which case no later close might come to wake this waiter.
    roomMayHaveCome();
}

// Several sockets closing together queue a single wake-up.
void ConnectionBudget::roomMayHaveCome()
{
    if (wakeQueued || waiters.empty())
        return;
    wakeQueued = true;
    // Not within the closing socket's own signal: the waiter opens a socket.
    QMetaObject::invokeMethod(this, &ConnectionBudget::wakeWaiters, Qt::QueuedConnection);
}

void ConnectionBudget::wakeWaiters()
{
    // Reset before any waiter runs, so a socket that closes during the loop can queue another
    // pass.
    wakeQueued = false;
    std::erase_if(waiters, [](const Waiter &w) { return !w.waiter; });
    // Counted anew each turn, because the waiter just run has probably opened a socket. Each one
    // leaves the list before its call, which may add waiters, and is tested again because an
    // earlier call may have destroyed it.
    while (!waiters.empty() && openSockets() < maxSockets) {
        Waiter first = std::move(waiters.front());
        waiters.erase(waiters.begin());
        if (first.waiter)
            first.then();
    }
}
