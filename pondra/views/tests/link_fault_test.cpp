// TCP/IP instruments that misbehave: one that never answers and one that sends noise without being asked.
// The series, the text log and the transfer dialog keep what they had, stay usable and show no error
// boxes (a reply that does not read as a value is dropped without a word).
#include "pondra/balance_sheet.h"
#include "pondra/big_value_dialog.h"
#include "pondra/series_document.h"
#include "pondra/series_frame.h"
#include "pondra/series_grid_view.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/text_document.h"
#include "pondra/text_log_frame.h"
#include "pondra/transfer_dialog.h"
#include "window_test_support.h"

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pondra;
using pondra::testing::SpinUntil;

namespace {

// A loopback instrument that sends noise (control characters, CR and LF, bytes above 0x7F, letters,
// never a digit) as fast as it can, whatever it is asked.
class NoiseInstrument {
public:
    NoiseInstrument() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~NoiseInstrument() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        int client = client_.exchange(-1);
        if (client >= 0)
            ::shutdown(client, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (client >= 0)
            ::close(client);
        ::close(listener_);
    }
    NoiseInstrument(const NoiseInstrument&) = delete;
    NoiseInstrument& operator=(const NoiseInstrument&) = delete;

    std::string InterfaceString() const { return "TCP/IP: 127.0.0.1:" + std::to_string(port_); }
    long BytesSent() const { return sent_; }

private:
    void serve() {
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        client_ = client;
        std::string noise;
        for (int i = 0; i < 256; ++i)
            if (i < '0' || i > '9')
                noise += static_cast<char>(i);
        while (!stop_) {
            ssize_t n = ::send(client, noise.data(), noise.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent_ += n;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> client_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<long> sent_{0};
    std::thread thread_;
};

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
        TransferSettings transfer;
        transfer.balance = "NV-ZE";
        transfer.command = "SI";
        transfer.bigView = true; // no target on this display: the big display keeps the run going
        transfer.triggerMode = TransferSettings::kTriggerByInterval;
        transfer.timerS = 1;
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

} // namespace
