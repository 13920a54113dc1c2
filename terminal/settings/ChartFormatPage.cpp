/*
 * Edits how a chart window looks and which history it covers, through one set of values, v_, that
 * stands between the controls and the chart. Load copies the model and panes into v_ and from
 * there to the controls; clicks and typing bring v_ up to date, after which the enabled states are
 * computed afresh from it. Nothing reaches the chart until OnApply, which reads the controls,
 * checks the values and then writes the look, the period and range, and last the days' data under
 * the chart lock. loaded_ holds back the handlers that would react while Load is still filling the
 * controls.
 */
#include "terminal/settings/ChartFormatPage.h"

#include "platform/Cp1251.h"
#include "platform/Saturate.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/Services.h"
#include "terminal/charts/ChartSettings.h"
#include "terminal/charts/IndicatorList.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/core/StrUtils.h"
#include "terminal/settings/ConfigTree.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <ctime>
#include <mutex>

namespace kestra::settings {

namespace {

using charts::CChartDays;
namespace limits = charts::limits;
// The page's one height stands for the three time axes.
static_assert(limits::kTimeTopSize.Min() == limits::kTimeBottomSize.Min() &&
              limits::kTimeTopSize.Max() == limits::kTimeBottomSize.Max() &&
              limits::kTimeBottomLowSize.Min() == limits::kTimeBottomSize.Min() &&
              limits::kTimeBottomLowSize.Max() == limits::kTimeBottomSize.Max());

// Local hour, minute and second of a time as seconds after midnight.
std::int64_t SecondsOfDay(std::time_t t)
{
    // At 10:30:00 local time the result is 10 * 3600 + 30 * 60 = 37800; the date is dropped.
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

// tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes year 2024, month
// 1.
platform::CivilDate LocalDate(std::time_t t)
{
    std::tm parts{};
    localtime_r(&t, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

// Prints a fixed number of decimals, so 12.5 with two decimals gives "12.50".
std::string Price(double value, int decimals) { return FormatStr("%.*f", decimals, value); }

// The bound edits' length: nine digits and the separator.
constexpr int kPriceBoundLength = limits::kPriceBoundDigits + 1;

// Controls that UpdateStates switches together by priceGroup. The automatic bounds box and the two
// bound edits are left out, because they follow flags of their own.
constexpr int kPriceGroup[] = {IDC_CHFMT_PRICE_WIDTH, IDC_CHFMT_PRICE_AXIS,        IDC_CHFMT_PRICE_LEFT,
                               IDC_CHFMT_PRICE_RIGHT, IDC_CHFMT_PRICE_TRANSPARENT, IDC_CHFMT_PRICE_COMBINED,
                               IDC_CHFMT_AUTO_PRICE,  IDC_CHFMT_LAST_PRICE};
// The automatic scale box is in this group, yet UpdateStates sets it once more from its own flag
// after the group.
constexpr int kVolumeGroup[] = {IDC_CHFMT_VOLUME_AXIS,        IDC_CHFMT_VOLUME_LEFT,     IDC_CHFMT_VOLUME_RIGHT,
                                IDC_CHFMT_VOLUME_TRANSPARENT, IDC_CHFMT_VOLUME_COMBINED, IDC_CHFMT_VOLUME_WIDTH,
                                IDC_CHFMT_AUTO_VOLUME};

}  // namespace

CFormCfgChVis::CFormCfgChVis(ChartFormatContext context, ui::MessageBoxService& boxes, QWidget* parent)
    : SettingsPage(page::kChartFormat, parent), context_(std::move(context)), boxes_(boxes)
{
    // The rest of the class reaches controls by id through Control(), so each control needs its id
    // before the connections further down look it up.
    auto* layout = new QVBoxLayout(this);
    const auto check = [this](QGridLayout* grid, int row, int column, int id, const char* text) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        ui::SetControlId(box, id);
        grid->addWidget(box, row, column);
        return box;
    };
    // With a label the edit moves one column to the right; with a null label it takes the given
    // column itself, as the day count does beside its radio button.
    const auto edit = [this](QGridLayout* grid, int row, int column, int id, const char* label, int length) {
        if (label) grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, column++);
        auto* e = new QLineEdit(this);
        ui::SetControlId(e, id);
        e->setMaxLength(length);
        grid->addWidget(e, row, column);
        return e;
    };
    const auto radio = [this](QGridLayout* grid, int row, int column, int id, const char* text) {
        auto* r = new QRadioButton(QString::fromUtf8(text), this);
        ui::SetControlId(r, id);
        grid->addWidget(r, row, column);
        return r;
    };

    auto* top = new QGridLayout;
    check(top, 0, 0, IDC_CHFMT_COMBINE, "Совместить графики объема и цены");
    check(top, 0, 1, IDC_CHFMT_BKGR_TEXT, "Заголовок на графике");
    layout->addLayout(top);

    auto* axes = new QHBoxLayout;
    auto* price = new QGroupBox(this);
    auto* pg = new QGridLayout(price);
    check(pg, 0, 0, IDC_CHFMT_PRICE_AXIS, "Ось цены");
    // The group keeps the left and right buttons exclusive of each other; the volume axis has a
    // group of its own.
    auto* priceSides = new QButtonGroup(this);
    priceSides->addButton(radio(pg, 0, 1, IDC_CHFMT_PRICE_LEFT, "Слева"));
    priceSides->addButton(radio(pg, 0, 2, IDC_CHFMT_PRICE_RIGHT, "Справа"));
    check(pg, 1, 0, IDC_CHFMT_PRICE_TRANSPARENT, "на графике");
    check(pg, 1, 1, IDC_CHFMT_PRICE_COMBINED, "совмещенная");
    edit(pg, 2, 0, IDC_CHFMT_PRICE_WIDTH, "Ширина:", 3);
    check(pg, 2, 2, IDC_CHFMT_UPPER_TIPS, "всплыв. подсказки");
    check(pg, 3, 0, IDC_CHFMT_LAST_PRICE, "цена посл.сделки");
    check(pg, 3, 1, IDC_CHFMT_AUTO_PRICE, "авто-масштаб");
    check(pg, 3, 2, IDC_CHFMT_AUTO_BOUNDS, "авто-границы");
    // The price bounds are number edits: digits and one decimal separator,
    // at the instrument's decimals (set when the page loads).
    const auto bound = [this](QGridLayout* grid, int row, int id, const char* label) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        auto* e = new CNumEdit(this);
        ui::SetControlId(e, id);
        e->realMode = true;
        e->maxDigits = limits::kPriceBoundDigits;
        e->setMaxLength(kPriceBoundLength);
        // Lets eventFilter see the edit lose focus, which is when an empty bound gets filled.
        e->installEventFilter(this);
        grid->addWidget(e, row, 1);
    };
    bound(pg, 4, IDC_CHFMT_PRICE_MAX, "Макс:");
    bound(pg, 5, IDC_CHFMT_PRICE_MIN, "Мин:");
    axes->addWidget(price);
    auto* volume = new QGroupBox(this);
    auto* vg = new QGridLayout(volume);
    check(vg, 0, 0, IDC_CHFMT_VOLUME_AXIS, "Ось объема");
    auto* volumeSides = new QButtonGroup(this);
    volumeSides->addButton(radio(vg, 0, 1, IDC_CHFMT_VOLUME_LEFT, "Слева"));
    volumeSides->addButton(radio(vg, 0, 2, IDC_CHFMT_VOLUME_RIGHT, "Справа"));
    check(vg, 1, 0, IDC_CHFMT_VOLUME_TRANSPARENT, "на графике");
    check(vg, 1, 1, IDC_CHFMT_VOLUME_COMBINED, "совмещенная");
    edit(vg, 2, 0, IDC_CHFMT_VOLUME_WIDTH, "Ширина:", 3);
    check(vg, 2, 2, IDC_CHFMT_LOWER_TIPS, "всплыв. подсказки");
    check(vg, 3, 1, IDC_CHFMT_AUTO_VOLUME, "авто-масштаб");
    axes->addWidget(volume);
    layout->addLayout(axes);

    auto* time = new QGroupBox(QString::fromUtf8("Ось времени"), this);
    auto* tg = new QGridLayout(time);
    check(tg, 0, 0, IDC_CHFMT_TIME_TOP, "над графиком цен");
    check(tg, 0, 1, IDC_CHFMT_TIME_BOTTOM, "под графиком цен");
    check(tg, 0, 2, IDC_CHFMT_TIME_BOTTOM_LOW, "под графиком объема");
    edit(tg, 1, 0, IDC_CHFMT_TIME_HEIGHT, "Высота:", 3);
    check(tg, 1, 2, IDC_CHFMT_SCROLLER, "скроллер");
    check(tg, 2, 0, IDC_CHFMT_AUTO_TIME, "авто-границы");
    edit(tg, 3, 0, IDC_CHFMT_TIME_START, "c", 8);
    edit(tg, 3, 2, IDC_CHFMT_TIME_END, "по", 8);
    auto* session = new QPushButton(QString::fromUtf8("^ сессия ^"), this);
    ui::SetControlId(session, IDC_CHFMT_SESSION);
    tg->addWidget(session, 4, 1);
    check(tg, 5, 0, IDC_CHFMT_AUTO_SCROLL, "автоскроллинг");
    check(tg, 5, 1, IDC_CHFMT_SHOW_TODAY, "отображать текущий день");
    check(tg, 5, 2, IDC_CHFMT_DAY_SEPARATORS, "разделители дней");
    layout->addWidget(time);

    auto* grid = new QGroupBox(QString::fromUtf8("Сетка"), this);
    auto* gg = new QGridLayout(grid);
    edit(gg, 0, 0, IDC_CHFMT_H_DIVISIONS, "Горизонталей:", 2);
    edit(gg, 0, 2, IDC_CHFMT_V_DIVISIONS, "Вертикалей:", 2);
    layout->addWidget(grid);

    auto* history = new QGroupBox(QString::fromUtf8("Период"), this);
    auto* hg = new QGridLayout(history);
    hg->addWidget(new QLabel(QString::fromUtf8("Шаг:"), this), 0, 0);
    auto* period = new QComboBox(this);
    ui::SetControlId(period, IDC_CHFMT_PERIOD);
    // The item's position is the period number: the index goes straight into v_.period and on to
    // the chart's SetPeriod. Reordering or inserting items would change what a choice means.
    for (const char* name : {"Тики", "1 минута", "5 минут", "15 минут", "30 минут", "1 час", "1 день"})
        period->addItem(QString::fromUtf8(name));
    hg->addWidget(period, 0, 1);
    // The page checks the range buttons itself.
    for (QRadioButton* r :
         {radio(hg, 1, 0, IDC_CHFMT_RANGE_TODAY, "Текущий день"),
          radio(hg, 2, 0, IDC_CHFMT_RANGE_DAYS, "Количество дней"), radio(hg, 3, 0, IDC_CHFMT_RANGE_FROM, "С даты")})
        r->setAutoExclusive(false);
    edit(hg, 2, 1, IDC_CHFMT_DAYS, nullptr, 3);
    auto* from = new QDateEdit(this);
    ui::SetControlId(from, IDC_CHFMT_FROM_DATE);
    from->setCalendarPopup(true);
    hg->addWidget(from, 3, 1);
    check(hg, 4, 0, IDC_CHFMT_BID_OFFER, "Линии спроса и предложения");
    layout->addWidget(history);

    auto* apply = new QPushButton(QString::fromUtf8("Применить"), this);
    ui::SetControlId(apply, IDC_CHFMT_APPLY);
    layout->addWidget(apply, 0, Qt::AlignRight);
    layout->addStretch();

    const auto onClick = [this](int id, std::function<void(ChartFormatValues&)> change) {
        // An unchecked cast: the id must belong to a check box or radio button. The change is
        // moved into the slot, so it lives as long as the connection.
        connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this,
                [this, change = std::move(change)] { Clicked(change); });
    };
    // Side 0 is left and 1 is right, for the price axis. The volume axis has no value of its own
    // and takes the other side.
    onClick(IDC_CHFMT_PRICE_LEFT, [](ChartFormatValues& v) { v.priceSide = 0; });
    onClick(IDC_CHFMT_PRICE_RIGHT, [](ChartFormatValues& v) { v.priceSide = 1; });
    // DoDataExchange throws away what it reads from the volume radios, so these two changes are
    // what makes a click on them count: volume on the left means price on the right, 1.
    onClick(IDC_CHFMT_VOLUME_LEFT, [](ChartFormatValues& v) { v.priceSide = 1; });
    onClick(IDC_CHFMT_VOLUME_RIGHT, [](ChartFormatValues& v) { v.priceSide = 0; });
    onClick(IDC_CHFMT_COMBINE, OnCombineVolumesClicked);
    onClick(IDC_CHFMT_PRICE_COMBINED, OnCombinedAxesClicked);
    onClick(IDC_CHFMT_VOLUME_COMBINED, OnCombinedAxesClicked);
    onClick(IDC_CHFMT_AUTO_PRICE, OnAutoScaleClicked);
    onClick(IDC_CHFMT_AUTO_VOLUME, OnAutoScaleClicked);
    // No other value depends on this box, but the click must still pass through Clicked so that
    // the time edits and the session button are enabled or disabled.
    onClick(IDC_CHFMT_AUTO_TIME, [](ChartFormatValues&) {});
    connect(Control<QCheckBox>(IDC_CHFMT_AUTO_BOUNDS), &QCheckBox::clicked, this, [this] {
        // Runs first, so the test below sees the box's new state and the present texts in v_.
        Clicked([](ChartFormatValues&) {});
        // Cleared over two zero bounds: the bounds of the loaded days instead.
        if (!v_.autoPriceBounds && AtoI(v_.priceMin) == 0 && AtoI(v_.priceMax) == 0 && ParseDouble(v_.priceMin) == 0) {
            // Both edits are emptied first because FillBound leaves an edit with text in it alone.
            Control<QLineEdit>(IDC_CHFMT_PRICE_MIN)->clear();
            Control<QLineEdit>(IDC_CHFMT_PRICE_MAX)->clear();
            FillBound(IDC_CHFMT_PRICE_MAX);
            FillBound(IDC_CHFMT_PRICE_MIN);
        }
    });
    for (int id : {IDC_CHFMT_RANGE_TODAY, IDC_CHFMT_RANGE_DAYS, IDC_CHFMT_RANGE_FROM})
        connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this, [this, id] {
            SetRangeMode(id == IDC_CHFMT_RANGE_TODAY  ? kRangeToday
                         : id == IDC_CHFMT_RANGE_DAYS ? kRangeDays
                                                      : kRangeFromDate);
        });
    // A keystroke in one of these can make the page valid or invalid, so the states, the Apply
    // button's among them, are computed at once.
    for (int id : {IDC_CHFMT_PRICE_MIN, IDC_CHFMT_PRICE_MAX, IDC_CHFMT_TIME_START, IDC_CHFMT_TIME_END})
        connect(Control<QLineEdit>(id), &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    connect(period, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index changes before Load has finished are not the trader's and must not run the period
        // rules.
        if (!loaded_) return;
        v_.period = index;
        // The new period may not allow the present range mode, so the rules come before the
        // states.
        ApplyPeriodRules(true);
        UpdateStates();
    });
    connect(session, &QPushButton::clicked, this, [this] { OnSession(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
}

// One list serves both directions: UpdateData(false) fills the controls from v_, UpdateData(true)
// reads them back. A new control needs its line here, or its value is neither shown nor read.
void CFormCfgChVis::DoDataExchange(ui::DataExchange& dx)
{
    dx.Check(IDC_CHFMT_COMBINE, v_.combineVolumes);
    dx.Check(IDC_CHFMT_BKGR_TEXT, v_.bkgrText);
    dx.Check(IDC_CHFMT_PRICE_AXIS, v_.priceVisible);
    dx.Radio({IDC_CHFMT_PRICE_LEFT, IDC_CHFMT_PRICE_RIGHT}, v_.priceSide);
    // Derived for display: price side 0 gives volume side 1. On reading, this local is dropped and
    // priceSide alone counts.
    int volumeSide = 1 - v_.priceSide;
    dx.Radio({IDC_CHFMT_VOLUME_LEFT, IDC_CHFMT_VOLUME_RIGHT}, volumeSide);
    dx.Check(IDC_CHFMT_PRICE_TRANSPARENT, v_.priceTransparent);
    dx.Check(IDC_CHFMT_PRICE_COMBINED, v_.priceCombined);
    dx.Int(IDC_CHFMT_PRICE_WIDTH, v_.priceWidth);
    // Follows the Int of the same field, so the limits meet the number just exchanged; the other
    // MinMax lines keep the same order.
    dx.MinMax(IDC_CHFMT_PRICE_WIDTH, v_.priceWidth, limits::kPriceSize.Min(), limits::kPriceSize.Max());
    dx.Check(IDC_CHFMT_UPPER_TIPS, v_.upperTips);
    dx.Check(IDC_CHFMT_LAST_PRICE, v_.lastPrice);
    dx.Check(IDC_CHFMT_AUTO_PRICE, v_.autoPrice);
    dx.Check(IDC_CHFMT_AUTO_BOUNDS, v_.autoPriceBounds);
    dx.Text(IDC_CHFMT_PRICE_MAX, v_.priceMax, kPriceBoundLength);
    dx.Text(IDC_CHFMT_PRICE_MIN, v_.priceMin, kPriceBoundLength);
    dx.Check(IDC_CHFMT_VOLUME_AXIS, v_.volumeVisible);
    dx.Check(IDC_CHFMT_VOLUME_TRANSPARENT, v_.volumeTransparent);
    dx.Check(IDC_CHFMT_VOLUME_COMBINED, v_.volumeCombined);
    dx.Int(IDC_CHFMT_VOLUME_WIDTH, v_.volumeWidth);
    dx.MinMax(IDC_CHFMT_VOLUME_WIDTH, v_.volumeWidth, limits::kVolSize.Min(), limits::kVolSize.Max());
    dx.Check(IDC_CHFMT_LOWER_TIPS, v_.lowerTips);
    dx.Check(IDC_CHFMT_AUTO_VOLUME, v_.autoVol);
    dx.Check(IDC_CHFMT_TIME_TOP, v_.timeTop);
    dx.Check(IDC_CHFMT_TIME_BOTTOM, v_.timeBottom);
    dx.Check(IDC_CHFMT_TIME_BOTTOM_LOW, v_.timeBottomLow);
    dx.Int(IDC_CHFMT_TIME_HEIGHT, v_.timeHeight);
    dx.MinMax(IDC_CHFMT_TIME_HEIGHT, v_.timeHeight, limits::kTimeBottomSize.Min(), limits::kTimeBottomSize.Max());
    dx.Check(IDC_CHFMT_SCROLLER, v_.scroller);
    dx.Check(IDC_CHFMT_AUTO_TIME, v_.autoTime);
    dx.Text(IDC_CHFMT_TIME_START, v_.timeStart, 8);
    dx.Text(IDC_CHFMT_TIME_END, v_.timeEnd, 8);
    dx.Check(IDC_CHFMT_AUTO_SCROLL, v_.autoScroll);
    dx.Check(IDC_CHFMT_SHOW_TODAY, v_.showToday);
    dx.Check(IDC_CHFMT_DAY_SEPARATORS, v_.daySeparators);
    dx.Int(IDC_CHFMT_H_DIVISIONS, v_.hDivisions);
    // The limits look crossed but fit the use: horizontal lines divide the price and volume axes,
    // vertical lines the time axes, and OnApply hands the two counts out that way.
    dx.MinMax(IDC_CHFMT_H_DIVISIONS, v_.hDivisions, limits::kVDiv.Min(), limits::kVDiv.Max());
    dx.Int(IDC_CHFMT_V_DIVISIONS, v_.vDivisions);
    dx.MinMax(IDC_CHFMT_V_DIVISIONS, v_.vDivisions, limits::kHDiv.Min(), limits::kHDiv.Max());
    dx.Index(IDC_CHFMT_PERIOD, v_.period);
    dx.Int(IDC_CHFMT_DAYS, v_.days);
    dx.MinMax(IDC_CHFMT_DAYS, v_.days, limits::kSplitDays.Min(), limits::kSplitDays.Max());
    // The date is kept outside v_, which is why OnApply passes its year and time to the check
    // separately.
    dx.Date(IDC_CHFMT_FROM_DATE, fromDate_);
    dx.Check(IDC_CHFMT_BID_OFFER, v_.bidOffer);
}

void CFormCfgChVis::OnInitialUpdate()
{
    model_ = context_.chart ? context_.chart->ChartModel() : nullptr;
    if (!model_ || !context_.look) {
        // With no chart the page stays empty.
        for (QWidget* child : findChildren<QWidget*>())
            child->setEnabled(false);
        // loaded_ stays false here, so typing, period changes and lost focus have no effect.
        return;
    }
    Load();
}

// The order matters: v_ is filled completely, then shown, then the period rules and states work on
// it, and loaded_ comes last.
void CFormCfgChVis::Load()
{
    charts::CChartData& chart = *model_;
    charts::ChartPanes& panes = context_.chart->ChartPanes();
    const charts::ChartViewOptions& view = chart.view;
    charts::ChartPaneState& up = panes.upper;
    charts::ChartPaneState& low = panes.lower;
    {
        // The lock covers just the look at the indicator list and is released before the rest is
        // read.
        std::lock_guard lock(chart.ChartLock());
        ownPane_ = chart.GetIndicators().GetPaneIndicator() != nullptr;
    }
    v_.autoPrice = view.autoPrice;
    v_.autoVol = view.autoVol;
    v_.autoTime = view.autoTime;
    v_.autoPriceBounds = view.autoPriceMinMax;
    v_.lastPrice = view.lastPrice;
    v_.daySeparators = view.daySeparators;
    v_.autoScroll = view.autoScroll;
    v_.showToday = view.showToday;
    // Remembered so that OnApply can tell a period the trader chose from one left as found.
    v_.period = loadedPeriod_ = chart.GetPeriod();
    // A stored mode outside the three known ones becomes 0, which ShowRange displays as the
    // current day.
    v_.rangeMode = chart.splitPeriod >= kRangeToday && chart.splitPeriod <= kRangeFromDate ? chart.splitPeriod : 0;
    v_.days = v_.rangeMode == kRangeToday ? 1 : chart.splitDays;
    // With no start time stored, the date edit starts at today instead of 1970.
    fromDate_ = LocalDate(chart.timeBegin > 0 ? chart.timeBegin : std::time(nullptr));

    // An indicator with its own pane forces this box on, and the box is disabled below so that it
    // cannot be changed.
    v_.combineVolumes = ownPane_ || view.splitMode == 0;
    v_.bkgrText = up.bkgrTextOn;
    // Turns the volume side into the price side, which then indexes the arrays: with volume on the
    // right priceSide is 0, so price reads axeVisible[0] and axeSize[0], and volume reads entry 1.
    v_.priceSide = up.volumeRight ? 0 : 1;
    v_.priceVisible = up.axeVisible[v_.priceSide];
    v_.volumeVisible = up.axeVisible[1 - v_.priceSide];
    v_.priceWidth = up.axeSize[v_.priceSide];
    v_.volumeWidth = up.axeSize[1 - v_.priceSide];
    v_.priceTransparent = up.PriceAxe().GetTransparent();
    v_.volumeTransparent = up.VolumeAxe().GetTransparent();
    v_.upperTips = up.toolTipsOn;
    // The lower plot's tips count only while the volume has a plot of its own.
    v_.lowerTips = !v_.combineVolumes && low.toolTipsOn;
    v_.priceCombined = up.axesCombine;
    v_.volumeCombined = false;
    // The panes keep one flag for both boxes. It is shown on the volume box when the volume axis
    // is visible, otherwise on the price box; OnApply joins the two again.
    if (v_.volumeVisible && up.axesCombine) {
        v_.volumeCombined = true;
        v_.priceCombined = false;
    }
    // In the upper pane axis 2 is the time axis above the prices and axis 3 the one below; the
    // lower pane's axis 3 lies under the volume.
    v_.timeTop = up.axeVisible[2];
    v_.timeBottom = up.axeVisible[3];
    v_.timeBottomLow = low.axeVisible[3];
    v_.scroller = up.axes[3].GetScroll() || up.axes[2].GetScroll() || low.axes[3].GetScroll();
    // The height of an axis without the scroll strip; when all three carry
    // it, the lower one's, less its strip: the page's height is the axis's own.
    v_.timeHeight = !up.axes[3].GetScroll() ? up.axeSize[3]
                    : !up.axes[2].GetScroll()
                        ? up.axeSize[2]
                        : low.axeSize[3] - (low.axes[3].GetScroll() ? charts::kScrollStripHeight : 0);
    // One axis of each direction is read as the sample; OnApply gives the same count to both upper
    // time axes, and to both the price and volume axes.
    v_.vDivisions = up.axes[3].GetDivisions();
    v_.hDivisions = up.PriceAxe().GetDivisions();
    // Only the time of day is taken from the stored value; its date part has no meaning here.
    v_.timeStart = GoodTimeText(SecondsOfDay(view.timeStartGood));
    v_.timeEnd = GoodTimeText(SecondsOfDay(view.timeEndGood));
    v_.priceDecimals = chart.GetPriceDecimals();
    // The edits get their decimals before UpdateData writes the texts, and the texts are printed
    // with the same number, so the two agree.
    const int boundDecimals = limits::PriceBoundDecimals(v_.priceDecimals);
    for (int id : {IDC_CHFMT_PRICE_MIN, IDC_CHFMT_PRICE_MAX})
        Control<CNumEdit>(id)->decimals = boundDecimals;
    v_.priceMin = Price(view.priceMin, boundDecimals);
    v_.priceMax = Price(view.priceMax, boundDecimals);

    Control(IDC_CHFMT_COMBINE)->setEnabled(!ownPane_);
    const bool bidOffer = context_.micexMarket == 2;
    Control(IDC_CHFMT_BID_OFFER)->setEnabled(bidOffer);
    // Outside that market the value is forced to false, and the next Apply stores false in the
    // chart.
    v_.bidOffer = bidOffer && view.showBidOffer;
    {
        // Filling the combo box would emit its index signal; the rules are run explicitly once
        // everything is in place.
        const QSignalBlocker quiet(Control(IDC_CHFMT_PERIOD));
        UpdateData(false);
    }
    // Runs while loaded_ is still false, which makes it set the current day box from the model
    // whatever the box's state.
    ApplyPeriodRules(true);
    UpdateStates();
    loaded_ = true;
}

void CFormCfgChVis::ShowRange()
{
    // Unchecking works only because these radios are not auto-exclusive: Qt refuses to uncheck the
    // checked button of an exclusive set.
    for (int id : {IDC_CHFMT_RANGE_TODAY, IDC_CHFMT_RANGE_DAYS, IDC_CHFMT_RANGE_FROM})
        Control<QRadioButton>(id)->setChecked(false);
    Control(IDC_CHFMT_DAYS)->setEnabled(false);
    Control(IDC_CHFMT_FROM_DATE)->setEnabled(false);
    // Without the right to history only the current day can be chosen. The early return keeps the
    // day count and the date disabled as well.
    if (!context_.historyRight) {
        Control<QRadioButton>(IDC_CHFMT_RANGE_TODAY)->setChecked(true);
        Control(IDC_CHFMT_RANGE_DAYS)->setEnabled(false);
        Control(IDC_CHFMT_RANGE_FROM)->setEnabled(false);
        return;
    }
    const int checked = v_.rangeMode == kRangeDays       ? IDC_CHFMT_RANGE_DAYS
                        : v_.rangeMode == kRangeFromDate ? IDC_CHFMT_RANGE_FROM
                                                         : IDC_CHFMT_RANGE_TODAY;
    Control<QRadioButton>(checked)->setChecked(true);
    // Only the input that belongs to the checked button can be edited.
    Control(IDC_CHFMT_DAYS)->setEnabled(v_.rangeMode == kRangeDays);
    Control(IDC_CHFMT_FROM_DATE)->setEnabled(v_.rangeMode == kRangeFromDate);
}

void CFormCfgChVis::SetRangeMode(int mode)
{
    v_.rangeMode = mode;
    ShowRange();
}

void CFormCfgChVis::ApplyPeriodRules(bool tell)
{
    // The namespace is spelled out because the member of the same name hides the free function,
    // which decides the mode, the allowed buttons and the message.
    const PeriodRange r = settings::ApplyPeriodRules(v_.period, v_.rangeMode, context_.historyRight);
    if (r.mode != v_.rangeMode) {
        v_.rangeMode = r.mode;
        if (r.mode == kRangeDays && v_.days < 1) v_.days = 1;
    }
    if (!r.message.empty() && tell) Inform(r.message, false);
    // The rules' answer is set first and ShowRange follows, since without the history right it
    // disables two of these buttons again.
    Control(IDC_CHFMT_RANGE_TODAY)->setEnabled(r.today);
    Control(IDC_CHFMT_RANGE_DAYS)->setEnabled(r.days);
    Control(IDC_CHFMT_RANGE_FROM)->setEnabled(r.fromDate);
    ShowRange();
    // The current day can be shown for every period but one day.
    auto* today = Control<QCheckBox>(IDC_CHFMT_SHOW_TODAY);
    const bool enable = v_.period != kPeriodDay;
    // The tick is touched only when the box changes between enabled and disabled, or on the first
    // load. Going from 5 minutes to 1 hour keeps the trader's tick; choosing 1 day clears and
    // disables the box, and leaving 1 day brings back the model's setting.
    if (today->isEnabled() != enable || !loaded_) {
        today->setEnabled(enable);
        today->setChecked(enable && model_->view.showToday);
        v_.showToday = today->isChecked();
    }
}

// Works from v_ alone, so callers must bring v_ up to date first. The result says whether the
// values can be applied, and OnApply relies on it.
bool CFormCfgChVis::UpdateStates()
{
    const ChartFormatStates s = ComputeChartFormatStates(v_);
    Control(IDC_CHFMT_TIME_BOTTOM_LOW)->setEnabled(s.lowerTimeAxis);
    Control(IDC_CHFMT_LOWER_TIPS)->setEnabled(s.lowerTimeAxis);
    for (int id : kVolumeGroup)
        Control(id)->setEnabled(s.volumeGroup);
    for (int id : kPriceGroup)
        Control(id)->setEnabled(s.priceGroup);
    // Must come after the volume group's loop, which has just set the same box from the group's
    // flag.
    Control(IDC_CHFMT_AUTO_VOLUME)->setEnabled(s.autoVol);
    for (int id : {IDC_CHFMT_TIME_START, IDC_CHFMT_TIME_END, IDC_CHFMT_SESSION})
        Control(id)->setEnabled(s.times);
    Control(IDC_CHFMT_AUTO_BOUNDS)->setEnabled(s.priceBounds);
    Control(IDC_CHFMT_PRICE_MAX)->setEnabled(s.minMax);
    Control(IDC_CHFMT_PRICE_MIN)->setEnabled(s.minMax);
    Control(IDC_CHFMT_APPLY)->setEnabled(s.valid);
    return s.valid;
}

void CFormCfgChVis::Clicked(const std::function<void(ChartFormatValues&)>& change)
{
    if (!model_) return;
    // The click's own control carries its new state; the rest are read back.
    if (!UpdateData(true)) return;
    // The change comes after the read, so it sees the clicked control's new state and has the last
    // word. Writing v_ back then shows its effect on the other controls, such as the opposite side
    // of the volume axis.
    change(v_);
    UpdateData(false);
    UpdateStates();
}

void CFormCfgChVis::OnTextChanged()
{
    // Load fills the edits one after another. Reacting to the first would read the others while
    // still empty and overwrite their values in v_ before they are shown.
    if (!loaded_) return;
    // v_ keeps its texts in code page 1251, while Qt's are converted by way of UTF-8.
    const auto text = [this](int id) { return cp1251::FromUtf8(Control<QLineEdit>(id)->text().toStdString()); };
    v_.priceMin = text(IDC_CHFMT_PRICE_MIN);
    v_.priceMax = text(IDC_CHFMT_PRICE_MAX);
    v_.timeStart = text(IDC_CHFMT_TIME_START);
    v_.timeEnd = text(IDC_CHFMT_TIME_END);
    UpdateStates();
}

void CFormCfgChVis::FillBound(int id)
{
    auto* edit = Control<QLineEdit>(id);
    // Only an empty edit is filled, so a typed bound is never replaced.
    if (!model_ || !edit->text().isEmpty()) return;
    double price = 0;
    {
        // The days are read under the chart lock, which is released before the edit is changed and
        // its text signal runs.
        std::lock_guard lock(model_->ChartLock());
        price = model_->WithDays(
            [id](CChartDays& d) { return id == IDC_CHFMT_PRICE_MAX ? d.GetMaxPrice() : d.GetMinPrice(); });
    }
    // Shown whole, however many digits the days' price has: the page then
    // refuses a bound the edit could not hold, never a cut one.
    ShowWhole(edit, QString::fromStdString(Price(price, limits::PriceBoundDecimals(model_->GetPriceDecimals()))),
              kPriceBoundLength);
}

bool CFormCfgChVis::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && loaded_) {
        if (watched == Control(IDC_CHFMT_PRICE_MAX)) FillBound(IDC_CHFMT_PRICE_MAX);
        if (watched == Control(IDC_CHFMT_PRICE_MIN)) FillBound(IDC_CHFMT_PRICE_MIN);
    }
    // The event is passed on in either case: filling a bound does not consume the loss of focus.
    return ui::SettingsPage::eventFilter(watched, event);
}

void CFormCfgChVis::OnSession()
{
    if (!model_) return;
    // Setting the text fires textChanged, so v_ and the enabled states follow without a further
    // call. Fractions of a second in the session times are cut off.
    Control<QLineEdit>(IDC_CHFMT_TIME_START)
        ->setText(QString::fromStdString(GoodTimeText(TruncToInt64(model_->GetOpenTime()))));
    Control<QLineEdit>(IDC_CHFMT_TIME_END)
        ->setText(QString::fromStdString(GoodTimeText(TruncToInt64(model_->GetCloseTime()))));
}

void CFormCfgChVis::Inform(const std::string& text, bool error)
{
    boxes_.Show(text, {}, error ? ui::MbIcon::Error : ui::MbIcon::Information);
}

void CFormCfgChVis::OnApply()
{
    // The order of the tests counts: UpdateStates judges v_, so the controls must have been read
    // into it first.
    if (!model_ || !UpdateData(true) || !UpdateStates()) return;
    charts::CChartData& chart = *model_;
    // A period the trader left as the page found it is the chart's own, which
    // the chart's menu may have changed since.
    if (v_.period == loadedPeriod_) v_.period = chart.GetPeriod();
    // Read once, so that today's midnight, the check and the stored end of the range all rest on
    // the same moment.
    const std::time_t now = std::time(nullptr);
    const std::time_t todayMidnight = charts::LocalMidnight(now).value_or(0);
    ChartDayFacts facts;
    chart.WithDays([&](CChartDays& d) {
        facts.hasDay = d.GetDayCount() > 0;
        // With no days loaded, back() below would have no element to return, so the facts keep
        // their initial values.
        if (!facts.hasDay) return;
        facts.lastDayMidnight = d.Days().back()->date;
        facts.lastIsToday = d.Days().back()->date == todayMidnight;
    });
    // Local midnight at the start of the chosen date, or 0 when no such time can be made.
    const std::time_t from = charts::MakeLocalTime(fromDate_.year, fromDate_.month, fromDate_.day, 0, 0, 0).value_or(0);
    // Checked before the first write to the chart's settings, so a refusal leaves them as they
    // were and the page open for correction.
    if (std::optional<ApplyRefusal> refusal = CheckChartApply(v_, facts, fromDate_.year, from, now)) {
        Inform(refusal->text, refusal->error);
        return;
    }

    // The look: the model's switches, then the panes' areas and axes.
    charts::ChartPanes& panes = context_.chart->ChartPanes();
    charts::ChartViewOptions& view = chart.view;
    charts::ChartPaneState& up = panes.upper;
    charts::ChartPaneState& low = panes.lower;
    view.autoPriceMinMax = v_.autoPriceBounds;
    view.autoPrice = v_.autoPrice;
    view.autoVol = v_.autoVol;
    view.autoTime = v_.autoTime;
    view.showBidOffer = v_.bidOffer;
    // With both plots in one area the upper pane draws with all eight low bits set; otherwise it
    // draws the prices only.
    up.drawMask = v_.combineVolumes ? 255 : charts::kDrawPrices;
    // Must be set before the axes are arranged, because both label sides below are worked out from
    // it.
    up.volumeRight = v_.priceSide == 0;
    up.toolTipsOn = v_.upperTips;
    low.toolTipsOn = v_.lowerTips;
    charts::CRAxe& priceAxe = up.PriceAxe();
    charts::CRAxe& volumeAxe = up.VolumeAxe();
    // Dragging the scale is allowed just when the automatic scale is off; the volume axis follows
    // the same rule.
    priceAxe.SetDragScale(!v_.autoPrice);
    priceAxe.SetScroll(false);
    priceAxe.SetTransparent(v_.priceTransparent);
    priceAxe.SetLabelSide(PriceLabelSide(v_.priceTransparent, up.volumeRight) != 0);
    priceAxe.SetVolumeScale(false);
    volumeAxe.SetDragScale(!v_.autoVol);
    volumeAxe.SetScroll(false);
    volumeAxe.SetTransparent(v_.volumeTransparent);
    volumeAxe.SetLabelSide(VolumeLabelSide(v_.volumeTransparent, up.volumeRight) != 0);
    volumeAxe.SetVolumeScale(true);
    // The reverse of Load: either box sets the one flag the pane has.
    up.axesCombine = v_.priceCombined || v_.volumeCombined;
    // The side is the index: with price on the left, priceSide 0, price fills entry 0 and volume
    // entry 1.
    up.axeVisible[v_.priceSide] = v_.priceVisible;
    up.axeVisible[1 - v_.priceSide] = v_.volumeVisible;
    up.axeSize[v_.priceSide] = v_.priceWidth;
    up.axeSize[1 - v_.priceSide] = v_.volumeWidth;

    // One time axis at most shows the scroll strip, and is that much higher.
    up.axes[2].SetScroll(false);
    up.axes[3].SetScroll(false);
    low.axes[3].SetScroll(false);
    charts::CRAxe* scrolled = nullptr;
    if (v_.scroller) {
        // The lowest time axis in use gets the strip: the one under the volume if it is shown and
        // the plots are separate, then the one under the prices. The upper one is the fallback,
        // even when it is hidden.
        if (v_.timeBottomLow && !v_.combineVolumes)
            scrolled = &low.axes[3];
        else if (v_.timeBottom)
            scrolled = &up.axes[3];
        else
            scrolled = &up.axes[2];
        scrolled->SetScroll(true);
    }
    constexpr int kScrollStrip = charts::kScrollStripHeight;
    // The typed height is the axis without its strip. With 20 typed and the strip under the
    // prices, entry 3 gets 20 plus the strip's height and the other two get 20. Load reads the
    // height back without the strip, so repeated Apply does not make it grow.
    up.axeSize[2] = v_.timeHeight + (scrolled == &up.axes[2] ? kScrollStrip : 0);
    up.axeSize[3] = v_.timeHeight + (scrolled == &up.axes[3] ? kScrollStrip : 0);
    low.axeSize[3] = v_.timeHeight + (scrolled == &low.axes[3] ? kScrollStrip : 0);
    up.axeVisible[2] = v_.timeTop;
    up.axeVisible[3] = v_.timeBottom;
    low.axeVisible[3] = v_.timeBottomLow;
    up.axes[2].SetDivisions(v_.vDivisions);
    up.axes[3].SetDivisions(v_.vDivisions);
    priceAxe.SetDivisions(v_.hDivisions);
    volumeAxe.SetDivisions(v_.hDivisions);
    up.bkgrTextOn = v_.bkgrText;
    charts::SyncLowerArea(panes, low.drawMask, view.autoPrice, view.autoVol);
    context_.look->ApplyLook();

    // The period and the history range.
    chart.ClearArchiveRequested();
    // Must be worked out before SetPeriod, while the chart still has its old period: going from 5
    // minutes, number 2, to 1 minute, number 1, is finer.
    const bool finer = v_.period < chart.GetPeriod();
    view.daySeparators = v_.daySeparators;
    view.autoScroll = v_.autoScroll;
    chart.SetPeriod(v_.period, false);
    loadedPeriod_ = v_.period;
    {
        // The combo box can differ from v_.period when the chart's menu changed the period.
        // Blocking the signal keeps this correction from running the period rules as if the trader
        // had made it.
        const QSignalBlocker quiet(Control(IDC_CHFMT_PERIOD));
        Control<QComboBox>(IDC_CHFMT_PERIOD)->setCurrentIndex(v_.period);
    }
    chart.splitPeriod = v_.rangeMode;
    chart.splitDays = v_.days;
    // The range reaches from the chosen date to the moment of Apply, and is in place before the
    // history is requested.
    chart.timeBegin = from;
    chart.timeEnd = now;
    if (context_.setTitle) context_.setTitle(chart.GetChartTitle());
    if (v_.showToday != view.showToday) {
        view.showToday = v_.showToday;
        // Reset before ZoomChart is called for the new setting.
        view.todayShown = false;
        context_.look->ZoomChart(v_.showToday);
    }
    // Never under the chart lock.
    chart.RequestHistory(finer, false);

    bool relayout = false;
    {
        // The days, the indicators, the session times and the price bounds change together under
        // one lock.
        std::lock_guard lock(chart.ChartLock());
        chart.WithDays([&](CChartDays& d) {
            // The days take the new period before their axis parts are built, and the indicators
            // are recalculated after both.
            d.SetPeriod(v_.period);
            d.BuildAxeParts();
        });
        chart.RecalcIndicator(nullptr);
        // A text that gives no time leaves the stored one unchanged. 37800 seconds splits into
        // 37800 / 3600 = 10 hours, 37800 / 60 % 60 = 30 minutes and 37800 % 60 = 0 seconds; the
        // date 2000-01-01 is only a carrier, since Load reads back the time of day.
        const std::optional<int> start = ParseGoodTime(v_.timeStart), end = ParseGoodTime(v_.timeEnd);
        if (start)
            view.timeStartGood = charts::MakeLocalTime(2000, 1, 1, *start / 3600, *start / 60 % 60, *start % 60)
                                     .value_or(view.timeStartGood);
        if (end)
            view.timeEndGood =
                charts::MakeLocalTime(2000, 1, 1, *end / 3600, *end / 60 % 60, *end % 60).value_or(view.timeEndGood);
        // One parser for the check and the store. With automatic bounds a
        // bound the edits would not take is not stored (the check passed it
        // unused): the chart keeps its own.
        for (auto [text, target] : {std::pair{&v_.priceMin, &view.priceMin}, std::pair{&v_.priceMax, &view.priceMax}})
            if (const double bound = ParseDouble(*text); limits::PriceBoundTaken(bound, v_.priceDecimals))
                *target = bound;
        view.lastPrice = v_.lastPrice;
        const int splitMode = v_.combineVolumes ? 0 : 1;
        // An indicator with its own pane keeps the split as it is. The position is reset only when
        // the mode really changes, so an ordinary Apply does not move a divider already in place.
        if (!ownPane_ && view.splitMode != splitMode) {
            view.splitMode = splitMode;
            view.splitPos = v_.combineVolumes ? 1.0 : 0.6;
            relayout = true;
        }
    }
    // Waits until the lock is released, as does the notice to the views; the flag carries the need
    // for a new layout out of the locked block.
    if (relayout) context_.chart->RecalcViewLayout();
    chart.NotifyViews(0, 0);
}

}  // namespace kestra::settings
