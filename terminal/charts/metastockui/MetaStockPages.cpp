/*
 * Builds the two MetaStock settings pages and carries what the user sets there to the
 * configuration and to the chart. The global page writes each click straight to the configuration,
 * while the chart page leaves its edits in the controls until the apply button is pressed. The
 * page factories ask the program for its context when a page is wanted and return no page if there
 * is none. Both pages create their controls in the constructor and fill them in OnInitialUpdate,
 * finding them by control id, so an id has to be set before its control is looked up.
 */
#include "terminal/charts/metastockui/MetaStockPages.h"

#include "platform/Cp1251.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/Services.h"
#include "terminal/charts/metastockui/MetaStockDialogs.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/settings/ChartPageDocument.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/BrokerApp.h"

#include "platform/ui/QtConvert.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kestra::metastockui {

namespace {

using kestra::ui::Q;
using kestra::ui::S;

// The position in this array is the value kept in chartCloseAction, and the captions in the
// constructor follow the same order. A click on the second button stores 1, and a stored 1 checks
// IDC_MS_CLOSE_STOP again; reordering would change what a stored value selects.
const int kCloseRadios[] = {IDC_MS_CLOSE_CONTINUE, IDC_MS_CLOSE_STOP, IDC_MS_CLOSE_ASK};

}  // namespace

void RegisterMetaStockPages(shell::CBrokerApp& app, MetaStockProgram& program)
{
    // The factories hold plain pointers and own neither object, so the application and the program
    // must live as long as a factory can be called.
    shell::CBrokerApp* owner = &app;
    MetaStockProgram* metaStock = &program;
    settings::CConfigSettings::RegisterPage(settings::page::kMetaStockExport,
                                            [owner, metaStock]() -> std::unique_ptr<ui::SettingsPage> {
                                                // Asked for on each call instead of being captured,
                                                // so the page works on the context of that moment;
                                                // without one the factory returns null.
                                                std::optional<MetaStockContext> c = metaStock->ContextOf(*owner);
                                                if (!c) return nullptr;
                                                return std::make_unique<FormCfgMetaStockExport>(*c->config);
                                            });
    settings::CConfigSettings::RegisterPage(
        settings::page::kChartExport, [owner, metaStock]() -> std::unique_ptr<ui::SettingsPage> {
            std::optional<MetaStockContext> c = metaStock->ContextOf(*owner);
            if (!c) return nullptr;
            // The window may be open on something other than a chart document. The cast then gives
            // null and the page is made without a chart, in which case Apply does nothing.
            auto* doc = dynamic_cast<settings::IChartPageDocument*>(settings::CConfigSettings::SettingsObject());
            return std::make_unique<CFormCfgChExp>(*c, doc ? doc->ChartModel() : nullptr);
        });
}

// ---- the global page

FormCfgMetaStockExport::FormCfgMetaStockExport(CConfig& config, QWidget* parent)
    : SettingsPage(settings::page::kMetaStockExport, parent), config_(config)
{
    auto* layout = new QVBoxLayout(this);
    auto* server = new QCheckBox(QString::fromUtf8("Сервер для MetaStock"), this);
    ui::SetControlId(server, IDC_MS_SERVER);
    layout->addWidget(server);
    auto* autoStart = new QCheckBox(QString::fromUtf8("Автоматически начинать экспорт в MetaStock при запуске"), this);
    ui::SetControlId(autoStart, IDC_MS_AUTOSTART);
    layout->addWidget(autoStart);
    auto* group = new QGroupBox(QString::fromUtf8("При закрытии экспортируемого графика"), this);
    auto* gl = new QVBoxLayout(group);
    const char* const texts[] = {"Продолжить экспорт", "Прекратить экспорт", "Спросить у пользователя"};
    for (int i = 0; i < 3; ++i) {
        // Qt makes radio buttons with the same parent exclude one another, so the group box as
        // parent is what turns these three into one choice.
        auto* radio = new QRadioButton(QString::fromUtf8(texts[i]), group);
        ui::SetControlId(radio, kCloseRadios[i]);
        gl->addWidget(radio);
        // The clicked signal comes from the user and not from setChecked, so filling the page in
        // OnInitialUpdate writes nothing back to the configuration.
        connect(radio, &QRadioButton::clicked, this,
                [this, i] { config_.WriteMain(&SMainSettings::chartCloseAction, i); });
    }
    layout->addWidget(group);
    layout->addStretch();

    connect(server, &QCheckBox::clicked, this, [this, server](bool on) {
        config_.SetMetaStockFeed(on);
        // A server that could not start leaves the box clear.
        server->setChecked(config_.IsMetaStockFeedRunning());
    });
    connect(autoStart, &QCheckBox::clicked, this,
            [this](bool on) { config_.WriteMain(&SMainSettings::autoStartExportOnStartup, on); });
}

void FormCfgMetaStockExport::OnInitialUpdate()
{
    // Shows whether the server is running, not whether it was asked for.
    Control<QCheckBox>(IDC_MS_SERVER)->setChecked(config_.IsMetaStockFeedRunning());
    Control<QCheckBox>(IDC_MS_AUTOSTART)->setChecked(config_.Main().autoStartExportOnStartup);
    const int action = config_.Main().chartCloseAction;
    // On a fresh page, a stored action outside 0 to 2 matches no button and leaves all three
    // clear.
    for (int i = 0; i < 3; ++i)
        Control<QRadioButton>(kCloseRadios[i])->setChecked(i == action);
}

// ---- the chart's page

bool ChartExportApplyEnabled(bool enabled, const std::string& symbol)
{
    // With the box set, "ABC " passes and "   " does not. With the box clear even an empty symbol
    // passes, so the export can be switched off without one.
    return !(enabled && kestra::TrimRight(symbol).empty());
}

// The page shares ownership of the chart model, so the model stays alive while the page does.
CFormCfgChExp::CFormCfgChExp(MetaStockContext context, std::shared_ptr<charts::CChartData> chart, QWidget* parent)
    : SettingsPage(settings::page::kChartExport, parent), context_(context), chart_(std::move(chart))
{
    auto* layout = new QVBoxLayout(this);
    auto* enabled = new QCheckBox(QStringLiteral("MetaStock"), this);
    ui::SetControlId(enabled, IDC_CHEXP_ENABLED);
    layout->addWidget(enabled);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("Инструмент MetaStock:"), this));
    auto* symbol = new QLineEdit(this);
    ui::SetControlId(symbol, IDC_CHEXP_SYMBOL);
    symbol->setMaxLength(kChartSymbolChars);
    symbol->setValidator(new ExportSymbolValidator(symbol));
    row->addWidget(symbol);
    layout->addLayout(row);
    auto* apply = new QPushButton(QString::fromUtf8("Применить"), this);
    ui::SetControlId(apply, IDC_CHEXP_APPLY);
    layout->addWidget(apply);
    layout->addStretch();
    connect(enabled, &QCheckBox::clicked, this, [this] { UpdateApply(); });
    connect(symbol, &QLineEdit::textChanged, this, [this] { UpdateApply(); });
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
}

void CFormCfgChExp::OnInitialUpdate()
{
    if (chart_) {
        // The chart's symbol whole: one cut to the edit's limit would be
        // applied as a new symbol with any other change of the page.
        ShowWhole(Control<QLineEdit>(IDC_CHEXP_SYMBOL), Q(chart_->GetMetaStockSymbol()));
        Control<QCheckBox>(IDC_CHEXP_ENABLED)->setChecked(chart_->IsMetaStockExportEnabled());
    }
    // Filling the edit may already have run UpdateApply through textChanged, but before the check
    // box was set; this last call settles the button from both controls.
    UpdateApply();
}

void CFormCfgChExp::UpdateApply()
{
    Control(IDC_CHEXP_APPLY)
        ->setEnabled(ChartExportApplyEnabled(Control<QCheckBox>(IDC_CHEXP_ENABLED)->isChecked(),
                                             S(Control<QLineEdit>(IDC_CHEXP_SYMBOL)->text())));
}

void CFormCfgChExp::Apply()
{
    // The button's state carries the rule of ChartExportApplyEnabled, so past this line a set box
    // comes with a symbol that is not blank.
    if (!chart_ || !Control(IDC_CHEXP_APPLY)->isEnabled()) return;
    // Cut before the comparison below, so a blank typed after an unchanged symbol is no change.
    const std::string symbol = kestra::TrimRight(S(Control<QLineEdit>(IDC_CHEXP_SYMBOL)->text()));
    const bool check = Control<QCheckBox>(IDC_CHEXP_ENABLED)->isChecked();
    metastock::MetaStockExportControl control = context_.Control();
    // The state before the change, read at once; the question below is asked
    // without the chart lock, which live trades need meanwhile.
    bool wasEnabled = false, wasActive = false;
    std::string oldSymbol;
    {
        std::lock_guard lock(chart_->ChartLock());
        wasEnabled = chart_->IsMetaStockExportEnabled();
        wasActive = chart_->IsMetaStockExportActive();
        oldSymbol = chart_->GetMetaStockSymbol();
    }
    bool changed = false;
    if (symbol != oldSymbol) {
        // Runs while the chart still carries its old symbol; the new one is stored only after the
        // question has been answered.
        control.RemoveMetaStockExport(*chart_);
        changed = true;
    }
    if (check != wasEnabled) {
        control.RemoveMetaStockExport(*chart_);
        changed = check;
    }
    if (!changed) return;
    bool send = false;
    // Uses the value read before the removals above, not the chart's present one. A chart whose
    // export was not running gets no question, and send stays false.
    if (wasActive)
        send = context_.boxes->Show(
                   W("Экспортировать в MetaStock уже загруженные данные?\n\n(нет - экспортирование по мере загрузки, "
                     "загруженные к данному моменту данные не экспортируются)"),
                   {}, ui::MbIcon::Question, ui::MbButtons::YesNo) == ui::IDYES;
    chart_->SetMetaStockSymbol(symbol);
    control.SetMetaStockExportParams(*chart_, wasActive, send);
}

}  // namespace kestra::metastockui
