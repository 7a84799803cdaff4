#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include <QDockWidget>

class CAppContext;
class CHexGridEdit;
class LanguageManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

// The transmit pane docked below the receive area: plain text, a hex string or bytes in the grid, sent on
// demand, while typing, on Enter or cyclically. Counting and echo happen when the engine reports a
// finished write, never here.
class CTxPane : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kCycleTimer = 1;

    CTxPane(CAppContext& context, const LanguageManager& language, QWidget* parent = nullptr);

    void Send();
    void ClearPane();
    void SetHexEntry(bool on);
    void DefaultSetting();
    void UpdateControls();
    void Retranslate();
    bool Cycling() const { return cycling_; }
    // The pane's text edit that has the focus, for the main menu's edit commands.
    QPlainTextEdit* FocusedEdit() const;
    // The prepared block: hex string tokens, grid bytes or the plain text.
    std::string PrepareData() const;

    QPlainTextEdit* PlainEdit() const { return plain_; }
    QPlainTextEdit* HexStringEdit() const { return hexString_; }
    CHexGridEdit* Grid() const { return grid_; }
    QPushButton* SendButton() const { return send_; }
    QPushButton* ClearButton() const { return clear_; }
    QComboBox* InputKind() const { return kind_; }
    QCheckBox* RealTimeSend() const { return realTime_; }
    QMenu* SettingMenu() const { return settingMenu_; }

    // The bytes of an editor's text as they go to the port: UTF-8 with Windows line ends.
    static std::string EditBytes(const QString& text);

signals:
    // Something the main window's commands depend on changed: content, cycling, input kind, echo.
    void stateChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Queue(std::string block);
    bool HoldRefuses() const;
    void StartCycle();
    void StopCycle();
    void OnPlainTextChanged();
    void OnHexStringChanged();
    void ShowEditor();
    void ShowEditMenu(QPlainTextEdit* edit, const QPoint& pos);
    QString Tr(const char* english) const;

    CAppContext& context_;
    const LanguageManager& language_;
    QLabel* caption_;
    QStackedWidget* editors_;
    QPlainTextEdit* plain_;
    QPlainTextEdit* hexString_;
    CHexGridEdit* grid_;
    QLabel* sizeLabel_;
    QPushButton* send_;
    QPushButton* clear_;
    QRadioButton* hex_;
    QRadioButton* char_;
    QComboBox* kind_;
    QCheckBox* realTime_;
    QToolButton* settingButton_;
    QMenu* settingMenu_;
    QAction* defaultSetting_;
    QAction* echo_;
    QAction* enterToSend_;
    std::string paneData_;
    // Blocks handed to the engine stay alive until long after their write finished.
    std::deque<std::string> queued_;
    std::size_t sentMark_ = 0;
    bool cycling_ = false;
    int cycleTimerId_ = 0;
    bool clearing_ = false;
};
