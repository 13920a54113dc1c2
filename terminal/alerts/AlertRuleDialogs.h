// The two alert rule editors: the detailed one ("Параметры оповещения"),
// which builds a free condition from the table's columns, and the standard
// one ("Настройка параметров оповещения"), which offers one fixed column per
// kind of table. Both choose the table, the rows, the sound and its repeat,
// work on a copy of the rule and can hand over to the other editor.
#pragma once
#include "platform/ui/Dialog.h"
#include "platform/ui/WinIds.h"
#include "terminal/alerts/AlertDialogServices.h"
#include "terminal/alerts/engine/AlertEditing.h"
#include "terminal/core/UntakenValues.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kestra::ui {
class ListView;
}

namespace kestra::alerts {

inline constexpr int IDD_ALERT_DETAILED = 410;
inline constexpr int IDD_ALERT_STANDARD = 412;

// Shared by both editors.
inline constexpr int IDC_ALERT_TABLE = 1329;
inline constexpr int IDC_ALERT_PLAY_SOUND = 1535;
inline constexpr int IDC_ALERT_SOUND_FILE = 1334;
inline constexpr int IDC_ALERT_SOUND_BROWSE = 1549;
inline constexpr int IDC_ALERT_REPEAT_SPIN = 1500;
inline constexpr int IDC_ALERT_CHOOSE_ROWS = 1563;
inline constexpr int IDC_ALERT_ROWS_TEXT = 1332;

// The detailed editor.
inline constexpr int IDC_DETAILED_FIELDS = 1167;
inline constexpr int IDC_DETAILED_VALUE = 1330;
inline constexpr int IDC_DETAILED_EXPRESSION = 1331;
inline constexpr int IDC_DETAILED_OP_LESS = 1207;
inline constexpr int IDC_DETAILED_OP_LESS_EQUAL = 1208;
inline constexpr int IDC_DETAILED_OP_EQUAL = 1209;
inline constexpr int IDC_DETAILED_OP_NOT_EQUAL = 1210;
inline constexpr int IDC_DETAILED_OP_GREATER = 1211;
inline constexpr int IDC_DETAILED_OP_GREATER_EQUAL = 1212;
inline constexpr int IDC_DETAILED_APPEND = 1554;
inline constexpr int IDC_DETAILED_OR = 1567;
inline constexpr int IDC_DETAILED_AND = 1568;
inline constexpr int IDC_DETAILED_OPEN = 1503;
inline constexpr int IDC_DETAILED_CLOSE = 1569;
inline constexpr int IDC_DETAILED_CLEAR = 1557;
inline constexpr int IDC_DETAILED_ALL_ROWS = 1349;
inline constexpr int IDC_DETAILED_NEW_ROWS = 1350;
inline constexpr int IDC_DETAILED_GIVEN_ROWS = 1351;
inline constexpr int IDC_DETAILED_ENABLED = 1353;
inline constexpr int IDC_DETAILED_REPEAT = 1546;
inline constexpr int IDC_DETAILED_REPEAT_MINUTES = 1335;
inline constexpr int IDC_DETAILED_TO_STANDARD = 1575;

// The standard editor.
inline constexpr int IDC_STANDARD_FIELD = 1330;
inline constexpr int IDC_STANDARD_OPERATOR = 1333;
inline constexpr int IDC_STANDARD_VALUE = 1214;
inline constexpr int IDC_STANDARD_NEW_ROW = 1341;
inline constexpr int IDC_STANDARD_CHOSEN_ROWS = 1574;
inline constexpr int IDC_STANDARD_REPEAT = 1353;
inline constexpr int IDC_STANDARD_REPEAT_MINUTES = 1331;
inline constexpr int IDC_STANDARD_TO_DETAILED = 1572;

// The table list, the value list and the sound controls of both editors.
class AlertRuleDlgBase : public ui::Dialog, public AlertRuleEditor {
    Q_OBJECT
public:
    // AlertRuleEditor
    bool Run() override { return DoModal() == ui::IDOK; }
    SpectatorRule GetEditedRule() const override { return rule_; }
    bool IsModeSwitchRequested() const override { return switchRequested_; }

protected:
    AlertRuleDlgBase(int dialogId, const SpectatorRule& rule, AlertDialogServices& services, int repeatCheckId,
                     int repeatEditId, QWidget* parent);

    // The sound controls, laid out in a box of their own.
    QWidget* MakeSoundControls();
    void ShowSound();
    void ReadSound();
    void UpdateSoundEnabling();
    // Fills the table box; a new rule gets the last table, an existing one
    // its own, with the box disabled. True when a table was chosen.
    bool FillTables();
    std::shared_ptr<CTableProcess> ChosenTable() const;
    // Fills the value box from the column (enumerations: only their texts).
    void FillValues(QComboBox& box, int column);
    // Runs the row choice over the chosen table; true when confirmed.
    bool ChooseRows();
    void Message(const std::string& text, bool warning);
    int Ask(const std::string& text);

    SpectatorRule rule_;
    bool switchRequested_ = false;
    AlertDialogServices& services_;
    QComboBox* table_ = nullptr;
    QCheckBox* playSound_ = nullptr;
    QLineEdit* soundFile_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* repeat_ = nullptr;
    QLineEdit* repeatMinutes_ = nullptr;
    QSpinBox* repeatSpin_ = nullptr;
};

class AlertRuleDetailedDlg : public AlertRuleDlgBase {
    Q_OBJECT
public:
    AlertRuleDetailedDlg(const SpectatorRule& rule, AlertDialogServices& services, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnTableChange();
    void ShowRule();
    void OnFieldChange();
    void OnAppend();
    void ShowRowMode();
    void UpdateButtons();
    int ChosenField() const;
    std::string ChosenOperator() const;

    ConditionBuilder condition_;
    ui::ListView* fields_ = nullptr;
    QComboBox* value_ = nullptr;
    QPlainTextEdit* expression_ = nullptr;
    QLineEdit* rowsText_ = nullptr;
    QCheckBox* enabled_ = nullptr;
};

class AlertRuleStandardDlg : public AlertRuleDlgBase {
    Q_OBJECT
public:
    AlertRuleStandardDlg(const SpectatorRule& rule, AlertDialogServices& services, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnTableChange();
    void FillForTable();
    void ShowRule();
    // A stored comparison whose column is not sent: shown, not editable.
    void ShowWaitingComparison(const StandardComparison& comparison);
    // What names each part of the stored comparison the boxes do not offer,
    // a line each; empty when they hold none.
    std::string UntakenNamed() const;

    StandardCondition condition_;
    // The parts of the stored comparison its boxes do not offer, kept whole
    // by box until the trader picks that box's entry himself.
    UntakenValues untaken_;
    QComboBox* field_ = nullptr;
    QComboBox* operator_ = nullptr;
    QComboBox* value_ = nullptr;
    QRadioButton* newRow_ = nullptr;
    QRadioButton* chosenRows_ = nullptr;
    QPushButton* chooseRows_ = nullptr;
    QLineEdit* rowsText_ = nullptr;
};

// The editors over the terminal's services, for the editor loop.
AlertEditorFactory MakeAlertEditorFactory(AlertDialogServices& services, QWidget* parent);

}  // namespace kestra::alerts
