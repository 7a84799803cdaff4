// TCP/IP instruments that misbehave: one that never answers and one that sends noise without being asked
// (the series, the text log and the transfer dialog keep what they had, stay usable and show no error
// boxes: a reply that does not read as a value is dropped without a word), and one that hangs up (told
// once, the link closes, what was collected stays and connecting again works; the interface test too).
#include "pondra/balance_sheet.h"
#include "pondra/big_value_dialog.h"
#include "pondra/interface_test_dialog.h"
#include "pondra/series_document.h"
#include "pondra/series_frame.h"
#include "pondra/series_grid_view.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/text_document.h"
#include "pondra/text_log_frame.h"
#include "pondra/transfer_dialog.h"
#include "window_test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pondra;
using pondra::testing::SpinUntil;

namespace {

// A listener on a free loopback port whose connections a serving function handles on a thread of its
// own. Destroying it ends a blocked accept or read; an instrument keeps it as its last member, so the
// thread has ended before the instrument's other members go.
class LoopbackListener {
public:
    LoopbackListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 1) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        const int client = client_.exchange(-1);
        if (client >= 0)
            ::shutdown(client, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (client >= 0)
            ::close(client);
        ::close(listener_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    void Serve(std::function<void()> serve) {
        if (port_ != 0)
            thread_ = std::thread(std::move(serve));
    }
    // The next connection, or -1 once the listener is closing.
    int Accept() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client >= 0)
            client_ = client;
        return client;
    }
    // Closes a connection from Accept unless the destructor has taken it over.
    void Hangup(int client) {
        if (client_.compare_exchange_strong(client, -1))
            ::close(client);
    }
    bool Stopping() const { return stop_; }
    std::string InterfaceString() const { return "TCP/IP: 127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> client_{-1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A loopback instrument that sends noise (control characters, CR and LF, bytes above 0x7F, letters,
// never a digit) as fast as it can, whatever it is asked.
class NoiseInstrument {
public:
    NoiseInstrument() {
        listener_.Serve([this] { serve(); });
    }

    std::string InterfaceString() const { return listener_.InterfaceString(); }
    long BytesSent() const { return sent_; }

private:
    void serve() {
        const int client = listener_.Accept();
        if (client < 0)
            return;
        std::string noise;
        for (int i = 0; i < 256; ++i)
            if (i < '0' || i > '9')
                noise += static_cast<char>(i);
        while (!listener_.Stopping()) {
            ssize_t n = ::send(client, noise.data(), noise.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent_ += n;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<long> sent_{0};
    LoopbackListener listener_;
};

// A loopback balance that answers the first `answers` requests of its first connection and then closes
// it; every later connection it serves for as long as the client stays.
class HangingUpInstrument {
public:
    explicit HangingUpInstrument(int answers) : answers_(answers) {
        listener_.Serve([this] { serve(); });
    }

    std::string InterfaceString() const { return listener_.InterfaceString(); }
    int Connections() const { return connections_; }

private:
    void serve() {
        for (int connection = 0; !listener_.Stopping(); ++connection) {
            const int client = listener_.Accept();
            if (client < 0)
                return;
            ++connections_;
            std::string pending;
            for (int answered = 0; connection > 0 || answered < answers_;) {
                char buffer[64];
                ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                pending.append(buffer, static_cast<std::size_t>(n));
                for (auto end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
                    pending.erase(0, end + 2);
                    ::send(client, "1 12.34\r\n", 9, MSG_NOSIGNAL);
                    ++answered;
                }
            }
            listener_.Hangup(client);
        }
    }

    int answers_;
    std::atomic<int> connections_{0};
    LoopbackListener listener_;
};

// A transfer run on the NV-ZE device at `interfaceString`, asking once a second. The big display is its
// target: there is no window to type into on this display, and the run goes on.
TransferSettings IntervalRunOn(const std::string& interfaceString) {
    TransferSettings transfer;
    transfer.balance = "NV-ZE";
    transfer.command = "SI";
    transfer.serial = interfaceString;
    transfer.bigView = true;
    transfer.triggerMode = TransferSettings::kTriggerByInterval;
    transfer.timerS = 1;
    return transfer;
}

// Either misbehaving instrument, by name, reached over TCP/IP.
struct Misbehaving {
    std::unique_ptr<pondra::testing::BalanceSim> silent;
    std::unique_ptr<NoiseInstrument> noisy;
    std::string interfaceString;

    explicit Misbehaving(bool noise) {
        if (noise) {
            noisy = std::make_unique<NoiseInstrument>();
            interfaceString = noisy->InterfaceString();
        } else {
            silent =
                std::make_unique<pondra::testing::BalanceSim>(std::vector<std::string>{"--fault", "silence"});
            interfaceString = silent->Started() ? silent->InterfaceString() : std::string();
        }
    }
};

class TcpInstrumentFaults : public pondra::testing::WindowTest {};

const bool kNoise[] = {false, true};

const char* nameOf(bool noise) {
    return noise ? "noise" : "silence";
}

TEST_F(TcpInstrumentFaults, SeriesKeepsItsReadingsAndAsksOnWithoutErrorBoxes) {
    for (bool noise : kNoise) {
        SCOPED_TRACE(nameOf(noise));
        Misbehaving instrument(noise);
        ASSERT_FALSE(instrument.interfaceString.empty());
        devices.Add({"NV-ZE", "SI", instrument.interfaceString});
        settings.WriteString("Balance", "NV-ZE");
        auto* document = new CVoskBCDoc(devices, settings);
        document->OnNewDocument();
        document->Data().records = {{0.5, 12.5, 1, 2}, {1.0, 12.75, 1, 2}};
        const SeriesData before = document->Data();
        CChildFrame frame(document, devices);
        frame.show();
        ASSERT_TRUE(frame.ShowTab(1));
        document->SetInterval(1); // a request on every tick
        frame.OnCommand(Command::Connect);
        ASSERT_TRUE(document->IsConnected());
        frame.OnCommand(Command::Automatic);
        // Every request waits for its reply (bounded), so three seconds hold a few of them.
        SpinUntil([] { return false; }, std::chrono::milliseconds(3000));
        EXPECT_TRUE(document->IsConnected());
        EXPECT_TRUE(document->IsAutomatic());
        frame.OnCommand(Command::Disconnect);
        EXPECT_EQ(document->Data().records, before.records);
        EXPECT_EQ(frame.Grid().rowCount(), 2);
        EXPECT_TRUE(boxes.empty());
        if (noise) {
            EXPECT_GT(instrument.noisy->BytesSent(), 0);
        }
        devices.Remove(devices.Find("NV-ZE"));
    }
}

TEST_F(TcpInstrumentFaults, TextLogShowsWhatCameAndNoErrorBoxes) {
    for (bool noise : kNoise) {
        SCOPED_TRACE(nameOf(noise));
        Misbehaving instrument(noise);
        ASSERT_FALSE(instrument.interfaceString.empty());
        devices.Add({"NV-ZE", "SI", instrument.interfaceString});
        auto* document = new CTextFileDoc(devices, settings);
        document->OnNewDocument();
        CTextChildFrame frame(document, devices);
        frame.show();
        frame.OnCommand(Command::Connect);
        ASSERT_TRUE(document->IsConnected());
        frame.OnCommand(Command::SingleRequest);
        frame.OnCommand(Command::SingleRequest);
        // The log keeps bytes as they came: nothing from the silent one, the noise from the other.
        EXPECT_EQ(frame.View().PlainText().isEmpty(), !noise);
        frame.OnCommand(Command::Disconnect);
        EXPECT_FALSE(document->IsConnected());
        EXPECT_TRUE(boxes.empty());
        devices.Remove(devices.Find("NV-ZE"));
    }
}

TEST_F(TcpInstrumentFaults, TransferRunAsksEachSecondAndShowsNothingFromNoise) {
    for (bool noise : kNoise) {
        SCOPED_TRACE(nameOf(noise));
        Misbehaving instrument(noise);
        ASSERT_FALSE(instrument.interfaceString.empty());
        devices.Add({"NV-ZE", "SI", instrument.interfaceString});
        TransferSettings transfer = IntervalRunOn(instrument.interfaceString);
        CTransferDlg dialog(transfer, devices, nullptr);
        dialog.runSheet = [](CBalanceSheet& sheet) { sheet.accept(); };
        ASSERT_TRUE(dialog.OnCommand(Command::TransferStart));
        ASSERT_TRUE(dialog.IsConnected());
        ASSERT_NE(dialog.BigDisplay(), nullptr);
        const QString shown = dialog.BigDisplay()->ShownText();
        ASSERT_TRUE(SpinUntil([&] { return dialog.Requests() >= 2; }, std::chrono::seconds(6)));
        EXPECT_EQ(dialog.BigDisplay()->ShownText(), shown);
        EXPECT_FALSE(dialog.Run().Stopped());
        dialog.OnCommand(Command::TransferStop);
        EXPECT_TRUE(boxes.empty());
        devices.Remove(devices.Find("NV-ZE"));
    }
}

// A loopback instrument that takes the connection and every request and never says a word.
class SilentInstrument {
public:
    SilentInstrument() {
        listener_.Serve([this] {
            const int client = listener_.Accept();
            char buffer[64];
            while (client >= 0 && ::read(client, buffer, sizeof buffer) > 0) {
            }
        });
    }
    std::string InterfaceString() const { return listener_.InterfaceString(); }

private:
    LoopbackListener listener_;
};

// The longest time the event loop of this thread stood still over `span`: a 10 ms timer's largest gap.
std::chrono::milliseconds LongestStall(std::chrono::milliseconds span) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    SpinUntil([] { return false; }, span);
    longest = std::max(longest, Clock::now() - last);
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

// Each reply wait of a silent instrument is 2.5 s; automatic requests must not turn that into a window
// that stands still: the series, the text log and the transfer run keep the event loop going.
TEST_F(TcpInstrumentFaults, SilentInstrumentNeverStopsTheEventLoop) {
    constexpr std::chrono::milliseconds kAcceptable{500};
    SilentInstrument instrument;
    devices.Add({"NV-ZE", "SI", instrument.InterfaceString()});
    settings.WriteString("Balance", "NV-ZE");
    {
        SCOPED_TRACE("series");
        auto* document = new CVoskBCDoc(devices, settings);
        document->OnNewDocument();
        CChildFrame frame(document, devices);
        frame.show();
        document->SetInterval(1); // a request on every tick
        frame.OnCommand(Command::Connect);
        ASSERT_TRUE(document->IsConnected());
        frame.OnCommand(Command::Automatic);
        EXPECT_LT(LongestStall(std::chrono::milliseconds(4000)), kAcceptable);
        frame.OnCommand(Command::Disconnect);
        EXPECT_FALSE(document->IsConnected());
        EXPECT_TRUE(document->Data().records.empty());
    }
    {
        SCOPED_TRACE("text log");
        auto* document = new CTextFileDoc(devices, settings);
        document->OnNewDocument();
        CTextChildFrame frame(document, devices);
        frame.show();
        frame.OnCommand(Command::Connect);
        ASSERT_TRUE(document->IsConnected());
        QTimer::singleShot(0, [&] { frame.OnCommand(Command::SingleRequest); });
        EXPECT_LT(LongestStall(std::chrono::milliseconds(3000)), kAcceptable);
        frame.OnCommand(Command::Disconnect);
        EXPECT_TRUE(frame.View().PlainText().isEmpty());
    }
    {
        SCOPED_TRACE("transfer run");
        TransferSettings transfer = IntervalRunOn(instrument.InterfaceString());
        CTransferDlg dialog(transfer, devices, nullptr);
        dialog.runSheet = [](CBalanceSheet& sheet) { sheet.accept(); };
        ASSERT_TRUE(dialog.OnCommand(Command::TransferStart));
        ASSERT_TRUE(dialog.IsConnected());
        EXPECT_LT(LongestStall(std::chrono::milliseconds(4000)), kAcceptable);
        EXPECT_GE(dialog.Requests(), 1);
        dialog.OnCommand(Command::TransferStop);
    }
    EXPECT_TRUE(boxes.empty());
}

// The one box a hang-up gives: the serial link's form, naming the receive and the instrument's port.
void expectOneHangUpBox(const suite::RecordingMessageBox& boxes) {
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().caption, "Application Error");
    EXPECT_NE(boxes.last().text.find("recv()"), std::string::npos) << boxes.last().text;
    EXPECT_NE(boxes.last().text.find("closed the connection"), std::string::npos) << boxes.last().text;
}

TEST_F(TcpInstrumentFaults, HangUpDuringASeriesIsToldOnceAndConnectingAgainGoesOn) {
    HangingUpInstrument instrument(3);
    devices.Add({"NV-ZE", "SI", instrument.InterfaceString()});
    settings.WriteString("Balance", "NV-ZE");
    auto* document = new CVoskBCDoc(devices, settings);
    document->OnNewDocument();
    CChildFrame frame(document, devices);
    frame.show();
    ASSERT_TRUE(frame.ShowTab(1));
    document->SetInterval(1);
    frame.OnCommand(Command::Connect);
    ASSERT_TRUE(document->IsConnected());
    frame.OnCommand(Command::Automatic);
    ASSERT_TRUE(SpinUntil([&] { return !document->IsConnected(); }));
    SpinUntil([] { return false; }, std::chrono::milliseconds(800)); // ticks that no longer ask
    expectOneHangUpBox(boxes);
    EXPECT_FALSE(document->IsAutomatic());
    EXPECT_EQ(document->Data().records.size(), 3u);
    EXPECT_EQ(frame.Grid().rowCount(), 3);
    EXPECT_TRUE(frame.Tabs().isTabEnabled(0));
    CommandState state;
    frame.OnUpdateCommand(Command::Connect, state);
    EXPECT_TRUE(state.enabled);

    frame.OnCommand(Command::Connect);
    ASSERT_TRUE(document->IsConnected());
    frame.OnCommand(Command::Automatic);
    ASSERT_TRUE(SpinUntil([&] { return document->Data().records.size() >= 5; }));
    frame.OnCommand(Command::Disconnect);
    EXPECT_EQ(instrument.Connections(), 2);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(TcpInstrumentFaults, HangUpDuringATextLogIsToldOnceAndFreesTheInterface) {
    HangingUpInstrument instrument(2);
    devices.Add({"NV-ZE", "SI", instrument.InterfaceString()});
    auto* document = new CTextFileDoc(devices, settings);
    document->OnNewDocument();
    CTextChildFrame frame(document, devices);
    frame.show();
    frame.OnCommand(Command::Connect);
    ASSERT_TRUE(document->IsConnected());
    for (int i = 0; i < 3; ++i)
        frame.OnCommand(Command::SingleRequest);
    EXPECT_FALSE(document->IsConnected());
    frame.OnCommand(Command::SingleRequest); // nothing left to ask, nothing more to tell
    expectOneHangUpBox(boxes);
    EXPECT_EQ(frame.View().PlainText(), "1 12.34\n1 12.34\n");
    EXPECT_TRUE(frame.View().Form().Root()->findChild<QWidget*>("1008")->isEnabled());
}

TEST_F(TcpInstrumentFaults, HangUpDuringAnInterfaceTestIsToldOnceAndKeepsWhatCame) {
    HangingUpInstrument instrument(1);
    CInterfaceTestDlg dialog("SI");
    ASSERT_TRUE(dialog.ConnectTcp(instrument.InterfaceString()));
    dialog.OnSend();
    const QString listed = dialog.ReceivedText();
    EXPECT_TRUE(listed.startsWith("1\t\t49\t\t31")) << listed.toStdString();
    EXPECT_TRUE(boxes.empty());
    dialog.OnSend();
    dialog.OnSend(); // nothing left to ask, nothing more to tell
    expectOneHangUpBox(boxes);
    EXPECT_EQ(dialog.ReceivedText(), listed);
    EXPECT_FALSE(dialog.findChild<QWidget*>("1052")->isEnabled());
}

TEST_F(TcpInstrumentFaults, HangUpDuringATransferRunStopsItWithOneReport) {
    HangingUpInstrument instrument(1);
    devices.Add({"NV-ZE", "SI", instrument.InterfaceString()});
    TransferSettings transfer = IntervalRunOn(instrument.InterfaceString());
    CTransferDlg dialog(transfer, devices, nullptr);
    dialog.runSheet = [](CBalanceSheet& sheet) { sheet.accept(); };
    ASSERT_TRUE(dialog.OnCommand(Command::TransferStart));
    ASSERT_TRUE(dialog.IsConnected());
    ASSERT_TRUE(SpinUntil([&] { return dialog.Run().Stopped(); }, std::chrono::seconds(6)));
    EXPECT_FALSE(dialog.IsConnected());
    EXPECT_EQ(dialog.HandOvers(), 1);
    EXPECT_EQ(dialog.TrayIcon(), 1002);
    const int requests = dialog.Requests();
    SpinUntil([] { return false; }, std::chrono::milliseconds(2200)); // two more seconds of the interval
    EXPECT_EQ(dialog.Requests(), requests);
    expectOneHangUpBox(boxes);
}

} // namespace
