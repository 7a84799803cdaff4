/*
 * Holds the What's This explanations for Fenmark's main window as one constant table and hands it
 * out as a read-only span. Each entry pairs the name of a control or command, such as pnl_led or
 * act_new, with an English explanation and a Chinese one. The table has static storage, so the
 * span returned stays valid for the whole run of the program. The code shown gives the order of
 * the entries no meaning.
 */
#include "whats_this_texts.h"

namespace fenmark {
namespace {

// Lives in an unnamed namespace, so whatsThisTexts() is the only way to reach it. Entries are
// aggregate-initialised in the member order of suite::WhatsThisText. act_link and btnlink carry
// identical texts, so a change to one explanation has to be made in both. The Chinese texts keep
// the English button captions Revise, Save, Zero and Close as they stand.
constexpr suite::WhatsThisText kTexts[] = {
    {"pnl_led",
     "The gauge's readings: the small display shows the peak, the large one the force now. Click a display "
     "to change its size.",
     "测力计的读数：小显示屏显示峰值，大显示屏显示当前力值。单击显示屏可改变其大小。"},
    {"v_fz", "The peak force the gauge holds (shown while online).", "测力计保存的峰值（联机时显示）。"},
    {"v_value", "The force the gauge measures now (shown while online).",
     "测力计当前测得的力值（联机时显示）。"},
    {"inspector1",
     "The gauge's parameters, read while online. After Revise, Unit, Up limit data and Down limit data can "
     "be "
     "changed and written back to the gauge with Save.",
     "联机时读取的测力计参数。按“Revise”后可以修改单位、上限和下限，再按“Save”写回测力计。"},
    {"act_link", "Goes online with the gauge (the displays follow it) or offline again.",
     "与测力计联机（显示屏跟随测力计）或重新脱机。"},
    {"btnlink", "Goes online with the gauge (the displays follow it) or offline again.",
     "与测力计联机（显示屏跟随测力计）或重新脱机。"},
    {"btn_cs", "Revise: makes unit and limits editable; pressed again (Save) it writes them to the gauge.",
     "Revise：使单位和上下限可编辑；再按一次（Save）写入测力计。"},
    {"btn_zl", "Zero: sets the gauge's reading to zero.", "Zero：把测力计读数清零。"},
    {"btn_gj", "Close: switches the gauge off and goes offline.", "Close：关闭测力计并脱机。"},
    {"grdeh1",
     "The tests of the open test library. Double-click a test to show its curve; right-click for more.",
     "当前测试库中的测试。双击测试显示曲线；右键单击有更多命令。"},
    {"grdeh2", "The samples of the selected test: time or displacement and force.",
     "所选测试的采样点：时间或位移以及力值。"},
    {"iPlot2",
     "The force curve: live while a test runs, or the stored curve of a test. Right-click to zoom or show "
     "the value line.",
     "力值曲线：测试时实时显示，或显示已保存测试的曲线。右键单击可缩放或显示数值线。"},
    {"act_new", "New: prepares a new test (name, graphic mode); pressed again (Cancel) it drops it.",
     "New：准备新测试（名称、图形模式）；再按一次（Cancel）放弃该测试。"},
    {"act_start", "Run: starts recording samples of the new test.", "Run：开始记录新测试的采样点。"},
    {"act_stop", "Stop: ends the recording.", "Stop：停止记录。"},
    {"act_save", "Save: stores the recorded test in the test library.", "Save：把记录的测试保存到测试库。"},
    {"act_newrmd", "Makes a new, empty test library file and opens it.", "新建一个空的测试库文件并打开。"},
    {"act_open_mdb", "Opens a test library file (.rmd).", "打开测试库文件（.rmd）。"},
    {"act_save_mdb", "Saves the test library under another name.", "把测试库另存为其他文件名。"},
    {"act_exportdata", "Writes the tests or the samples to an xls, csv, htm, rtf or txt file.",
     "把测试或采样点导出为 xls、csv、htm、rtf 或 txt 文件。"},
    {"act_printformat", "Opens the report designer on the report template print.rmf.",
     "用报表设计器打开报表模板 print.rmf。"},
    {"act_regfiletype", "Registers .rmd files with Fenmark, so a double-click on a library opens it here.",
     "把 .rmd 文件关联到 Fenmark，双击测试库即可用 Fenmark 打开。"},
    {"act_setting", "Colours and line widths of the chart.", "曲线图的颜色和线宽。"},
    {"act_readpl", "How often Fenmark asks the gauge for a reading, in milliseconds.",
     "Fenmark 向测力计读取数据的间隔（毫秒）。"},
    {"act_reversal", "Turns the curve upside down (for compression tests).",
     "把曲线上下翻转（用于压缩测试）。"},
    {"act_view_toolbar", "Shows or hides the toolbar.", "显示或隐藏工具栏。"},
    {"act_view_chartbar", "Shows or hides the chart toolbar.", "显示或隐藏曲线工具栏。"},
    {"act_view_statusbar", "Shows or hides the status bar.", "显示或隐藏状态栏。"},
    {"act_about", "The program's name and version.", "程序名称和版本。"},
    {"act_print_chart", "Prints the chart with the test's fields.", "打印曲线和测试信息。"},
    {"act_saveas_chart", "Saves the chart as a picture.", "把曲线保存为图片。"},
    {"act_exit", "Closes Fenmark.", "关闭 Fenmark。"},
    {"act_chart_showall", "Shows the whole curve.", "显示整条曲线。"},
    {"act_chart_xzommout", "Stretches the time or displacement axis.", "放大横轴。"},
    {"act_chart_xzoomin", "Shrinks the time or displacement axis.", "缩小横轴。"},
    {"act_chart_yzoomout", "Stretches the force axis.", "放大纵轴。"},
    {"act_chart_yzoomin", "Shrinks the force axis.", "缩小纵轴。"},
    {"act_chart_showcurs", "Shows a line that reads the curve's values under the pointer.",
     "显示一条读取光标处曲线数值的线。"},
    {"act_help", "Opens this program's user manual.", "打开本程序的用户手册。"},
    {"act_whatsthis", "Click a control afterwards to read what it does.", "随后单击一个控件即可查看其作用。"},
};

} // namespace

// The span's length comes from the array's type, so adding or removing an entry needs no change
// here.
std::span<const suite::WhatsThisText> whatsThisTexts() {
    // The array converts implicitly to a span of const entries, which views the table in place
    // without copying it.
    return kTexts;
}

} // namespace fenmark
