/*
 * Keeps the What's This explanations in one static table, each entry a widget key with an English
 * and a Chinese text, and hands the table out as a span without copying it.
 */
#include "whats_this_texts.h"

namespace {

// Keys are either names or numeric control IDs. Named entries have three fields, and numeric ones
// add a fourth naming the Qt widget class, for example "1023" with "QPushButton".
constexpr suite::WhatsThisText kTexts[] = {
    {"CTamselView", "The data received from the port, as text. Right-click to copy or clear.",
     "从端口收到的数据（文本）。右键单击可复制或清除。"},
    {"CHexEditView", "The data received from the port as a hex dump: offset, bytes, characters.",
     "以十六进制显示从端口收到的数据：偏移、字节、字符。"},
    {"PlainTextEdit", "Type the text to send here; Send (F10) sends it.",
     "在此输入要发送的文本；按“发送”（F10）发送。"},
    {"HexStringEdit", "Type bytes to send as hex digits, for example 02 41 03.",
     "以十六进制数字输入要发送的字节，例如 02 41 03。"},
    {"HexGrid", "The bytes to send, one cell each.", "要发送的字节，每格一个。"},
    {"1023", "Sends what the sending bar holds (F10 or Ctrl+Enter).",
     "发送发送栏中的内容（F10 或 Ctrl+Enter）。", "QPushButton"},
    {"1029", "Empties the sending bar.", "清空发送栏。", "QPushButton"},
    {"1010", "When to send: on the button, while typing, or on Enter.",
     "发送方式：按按钮、边输入边发送或按回车发送。", "QComboBox"},
    {"1049", "Sends each character as soon as it is typed.", "每输入一个字符立即发送。", "QCheckBox"},
    {"CStatusPane",
     "The port's modem lines (CTS, DSR, RING, CD) and the transmit holds, updated while the port is open.",
     "端口的调制解调器线路（CTS、DSR、RING、CD）和发送保持状态，端口打开时更新。"},
    {"CDataListBar", "The predefined data blocks and the automatic replies. Double-click a block to send it.",
     "预定义数据块和自动应答列表。双击数据块即可发送。"},
    {"PortStatusPane", "The port, its settings and whether it is open.", "端口、其设置以及是否已打开。"},
    {"TxCountPane", "Bytes sent since the last Reset Counter.", "自上次“计数清零”以来发送的字节数。"},
    {"RxCountPane", "Bytes received since the last Reset Counter.", "自上次“计数清零”以来收到的字节数。"},
    {"WorkModeTabs", "Switches between the terminal and the port monitor.", "在终端和端口监视之间切换。"},
};

} // namespace

// The span refers to the static array, so it stays valid for the whole run of the program.
std::span<const suite::WhatsThisText> WhatsThisTexts() {
    return kTexts;
}
