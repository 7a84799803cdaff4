#include "pondra/testing/balance_sim.h"

#include <cstdlib>

#include <QRegularExpression>

namespace pondra::testing {

BalanceSim::BalanceSim(const std::vector<std::string>& extraArguments, const std::filesystem::path& ptyLink) {
    const char* program = std::getenv("BALANCESIM");
    if (!program)
        return;
    QStringList arguments{"--tcp", "127.0.0.1:0"};
    if (!ptyLink.empty())
        arguments << "--pty-link" << QString::fromStdString(ptyLink.string());
    for (const auto& a : extraArguments)
        arguments << QString::fromStdString(a);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QString::fromLocal8Bit(program), arguments);
    if (!process_.waitForStarted(5000))
        return;
    QByteArray line;
    while (!line.contains('\n') && process_.waitForReadyRead(5000))
        line += process_.readAllStandardOutput();
    auto match = QRegularExpression("ready tcp=[0-9.]+:(\\d+) pty=(\\S*)").match(QString::fromUtf8(line));
    if (!match.hasMatch())
        return;
    port_ = match.captured(1).toInt();
    pty_ = match.captured(2).toStdString();
    started_ = true;
}

BalanceSim::~BalanceSim() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(1000);
    }
}

std::string BalanceSim::InterfaceString() const {
    return "TCP/IP: 127.0.0.1:" + std::to_string(port_);
}

} // namespace pondra::testing
