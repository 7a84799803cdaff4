/*
 * Holds the context help texts as one fixed table and hands it out whole as a read-only span. Each
 * entry has a key, an English text, a Chinese text and, for some, a Qt widget class name.
 */
#include "pondra/whats_this_texts.h"

namespace pondra {
namespace {

// Entries without a fourth value leave the class name at its default. Callers receive the entries
// in the order written here.
constexpr suite::WhatsThisText kTexts[] = {
    {"1000", "The date and time now.", "当前日期和时间。", "QLabel"},
    {"1010", "The instrument. Its request command and interface come from the device list (Device...).",
     "仪器。其请求命令和接口来自设备列表（设备...）。", "QComboBox"},
    {"1063", "Adds, changes or deletes devices of the device list.", "添加、修改或删除设备列表中的设备。"},
    {"1009", "The command that asks the instrument for a value, for example SI followed by Enter.",
     "向仪器请求数值的命令，例如 SI 加回车。", "QLineEdit"},
    {"1008", "How the instrument is connected: a COM port or TCP/IP.", "仪器的连接方式：COM 端口或 TCP/IP。",
     "QComboBox"},
    {"1057", "The instrument's network address (TCP/IP only).", "仪器的网络地址（仅 TCP/IP）。"},
    {"1058", "The instrument's TCP port number.", "仪器的 TCP 端口号。"},
    {"1000", "The serial line's speed; it must match the instrument's setting.",
     "串口速率，必须与仪器设置一致。", "QComboBox"},
    {"1076", "Sends the command once and shows the instrument's reply as text and hex.",
     "发送一次命令，并以文本和十六进制显示仪器的回答。"},
    {"1056", "The instrument's replies, one line each. Save, export or print them from the File menu.",
     "仪器的回答，每行一条。可从“文件”菜单保存、导出或打印。", "QTextEdit"},
    {"1011", "Beeps each time a reading arrives.", "每收到一个读数时响一声。"},
    {"1012", "Drops replies that carry no unit (for example a balance still settling).",
     "丢弃没有单位的回答（例如天平尚未稳定）。"},
};

} // namespace

// The array has static storage, so the span stays valid for the whole run and the table is never
// copied.
std::span<const suite::WhatsThisText> WhatsThisTexts() {
    return kTexts;
}

} // namespace pondra
