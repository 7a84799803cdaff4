#include "pondra/tcp_exchange.h"

#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

namespace pondra {

std::string ExchangeWhileWindowsRun(TcpLink& link, std::string_view command) {
    if (!QCoreApplication::instance())
        return link.Exchange(command);
    std::string reply;
    QEventLoop loop;
    // The quit is queued to the loop, so it takes effect even when the reply is in before exec starts.
    std::thread worker([&] {
        reply = link.Exchange(command);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return reply;
}

} // namespace pondra
