// The model behind one chart: the price history of one security at one
// period. It is a table process of the data store ("<key>C"), fed live trade
// and quote lines by the poll cycle and archive day files by the storage
// worker, and it is the chart the archive jobs see.
//
// Lock order: the chart lock (the table process' rows lock) comes after the
// data store's archive lock and before the MetaStock feed queue's lock. The
// chart never holds its lock while it queues a live tick or asks the data
// store for history.
#pragma once
#include "terminal/charts/IndicatorList.h"
#include "terminal/charts/model/ChartDays.h"
#include "terminal/charts/model/ChartServices.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/tables/ArchiveChart.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/DataStoreServices.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

class CTRowSet;

namespace kestra::charts {

// Which reference row set the security was found in: the exchange sources
// send live prices as whole numbers of the smallest step.
enum class ChartSource { Other, Securities, Indexes, Derivatives };

// The session's rules the chart follows.
struct ChartSessionRules {
    std::int64_t tradeOpenSeconds = 37800;  // "TradeOpenTime", 10:30 by default
    int micexMarket = 0;                    // "MicexMarket": 2 switches the trading-open rules off
};

// The display options a chart keeps for its window and saves with its
// settings; read and written on the user-interface thread.
struct ChartViewOptions {
    // Their time of day bounds the trading day on the time axis.
    std::time_t timeStartGood = 0;  // 09:00 local
    std::time_t timeEndGood = 0;    // 14:00 local
    bool autoTime = true;
    double priceMin = 0, priceMax = 0;
    bool autoPriceMinMax = true;
    bool autoPrice = true;
    bool autoVol = true;
    bool lastPrice = true;  // the last-price marker on the price axis
    bool daySeparators = true;
    bool autoScroll = true;
    bool todayShown = false;  // the view has been moved to today once
    bool showToday = true;
    bool showBidOffer = false;
    int splitMode = 0;
    double splitPos = 1.0;  // the split between the upper and lower plot
};

// The services a chart reaches; all optional but the history, which the
// running terminal always gives.
struct ChartServices {
    IChartHistory* history = nullptr;
    IMetaStockFeed* feed = nullptr;
    IJournalSink* journal = nullptr;
};

// The text behind the upper pane of a chart of the key: for a
// derivatives-market contract ("^D") its name without a leading "Фьючерс на ",
// "Фьючерс ", "Фьючерс" or "Фьюч. " and with a capital first letter, for a
// FORTS contract ("^F") its code without trailing blanks, else its name.
std::string AreaCaption(std::string_view key, const std::string& name, const std::string& code);

class CChartData : public CTableProcess,
                   public kestra::tables::SourcedTable,
                   public IArchiveChart,
                   public std::enable_shared_from_this<CChartData> {
public:
    // The update blocks of this many lines or more ask the worker to hurry.
    static constexpr int kLargeBlockLines = 250;

    CChartData(ChartServices services, ChartSessionRules rules);
    CChartData(ChartServices services, ChartSessionRules rules, std::string_view key, const CTRowSet* rows,
               ChartSource source);
    ~CChartData() override;

    // Finds the security's row, reads its facts; false when it is not there.
    bool BindSecurity(std::string_view key, const CTRowSet* rows, ChartSource source);
    bool IsBound() const { return bound_; }
    // "INDEXES" for an index key ("^I"), else "ALL_TRADES".
    std::string GetSourceTableName() const;
    const std::string& GetKey() const { return key_; }
    std::string GetChartTitle() const;

    // Table process: the subscription name is the key and "C".
    std::string GetName() const override;
    int GetKind() const override { return 2; }
    // Adds the block's trades and quotes; 1 when it held 250 lines or more.
    int ApplyUpdate(CAutoBuffer* buffer) override;
    const CTRowSet* GetSourceRowSet() const override { return rows_; }

    // One day file's content; notify: finish at once (recalculate and tell
    // the views) rather than at the batch's NotifyViews().
    void AddArchiveData(std::string_view bytes, bool notify);
    // One live trade and one quote line's fields (internal to ApplyUpdate).
    void AddTrade(double price, double quantity, double volume, std::string_view number, std::string_view timeText);
    void AddBidOffer(double bid, double offer, std::string_view timeText);
    // The time of a live line: "hhmmss" or "hmmss" today, or "yyyymmddhhmmss";
    // false for another length or a field out of range.
    static bool ParseTradeTime(std::string_view text, std::time_t& time);

    // Stores the period; with rebuild the days take it.
    void SetPeriod(int index, bool rebuild);
    int GetPeriod() const { return period_.load(); }
    std::int64_t GetPeriodSpan() const;
    // What the chart window does on a period change: the new period, history
    // for it (older days dropped when it is finer), the days rebuilt and the
    // indicators recalculated.
    void ChangePeriod(int index);

    // The indicator list; used under the chart lock (ChartLock()).
    CIndicatorList& GetIndicators() { return indicators_; }
    // Removes one indicator's values (all when serial < 0) from every bar.
    void ClearIndicatorValues(long serial);
    // Clears one indicator's values (every indicator's when null) and
    // recalculates the list over the days.
    void RecalcIndicator(const CCustomIndicator* indicator);
    void RecalcIndicators() { RecalcIndicator(nullptr); }
    // Takes the indicator out of the list (deleting it) and its values off the bars.
    void RemoveIndicator(const CCustomIndicator* indicator);

    // Starts the MetaStock export: today's bars go to the feed, both flags set.
    void ExportBarsToMetaStock();
    void SetMetaStockSymbol(std::string symbol);
    void SetMetaStockExport(bool enabled, bool active);
    // The export state, each read under the chart lock.
    bool IsMetaStockExportEnabled() const;
    bool IsMetaStockExportActive() const;
    std::string GetMetaStockSymbol() const;
    // The export stops: trades go no more and the next start counts them
    // from the beginning again.
    void StopMetaStockTrades();

    // Asks the data store for history (never under the chart lock).
    bool RequestHistory(bool keepFromToday, bool reload);

    // The days under the chart lock: fn(CChartDays&).
    template <class F>
    auto WithDays(F&& fn)
    {
        std::lock_guard lock(GetRowsLock());
        return fn(days_);
    }
    RowsMutex& ChartLock() const { return GetRowsLock(); }

    ChartViewOptions view;
    // History settings read by the archive request.
    int splitDays = 31;
    int splitPeriod = 1;
    std::time_t timeBegin = 0, timeEnd = 0;

    // IArchiveChart
    std::string GetBoard() const override;
    std::string GetCode() const override;
    std::string GetArchiveTable() const override { return GetSourceTableName(); }
    int GetPeriodIndex() const override { return GetPeriod(); }
    ArchiveHistory GetHistory() const override;
    bool MarkArchiveRequested() override { return !archivePending_.exchange(true); }
    // A command asks for history again while a request may still be pending.
    void ClearArchiveRequested() { archivePending_ = false; }
    void PruneDaysBefore(std::time_t cutOffMidnight) override;
    bool HoldsDay(std::time_t midnight) override;
    void AddArchiveData(std::string_view bytes) override { AddArchiveData(bytes, false); }
    // After a batch of day files: the indicators and axis parts follow the
    // new days, then the views are told.
    void NotifyViews() override;
    using CTableProcess::NotifyViews;

    // Instrument facts.
    const std::string& GetSecurityName() const { return name_; }
    // The caption of the upper pane, made when the security is bound.
    const std::string& GetAreaCaption() const { return areaCaption_; }
    double GetLotSize() const { return lotSize_; }
    int GetPriceDecimals() const { return decimals_; }
    // The instrument's opening and closing times of its row.
    double GetOpenTime() const { return openTime_; }
    double GetCloseTime() const { return closeTime_; }

private:
    void Init();
    void ReadInstrumentInfo(const CTRowSet& rows, int row);
    bool ExchangeForTrades() const;
    bool ExchangeForArchive() const;
    CChartDay* DayFor(std::time_t date, bool dropBeforeOpen, std::time_t first, std::time_t end, int sourcePeriod);
    // Under the chart lock: records into the series; the count read, or 0
    // when a record could not be added (the rest of the file is dropped).
    std::size_t ParseArchiveBars(CStockChartData& series, std::string_view bytes);
    std::size_t ParseArchiveTicks(CStockChartData& series, std::string_view bytes);
    void Calculate(bool full);
    void Journal(std::string_view text);

    const ChartServices services_;
    const ChartSessionRules rules_;
    std::string key_;
    const CTRowSet* rows_ = nullptr;
    ChartSource source_ = ChartSource::Other;
    bool bound_ = false;
    std::string board_, code_, name_, boardName_, areaCaption_;
    double lotSize_ = 1;
    int decimals_ = 0;
    double openTime_ = 0, closeTime_ = 0;
    std::atomic<int> period_{2};
    std::atomic<bool> archivePending_{false};

    // Under the chart lock.
    CChartDays days_;
    CChartDay* lastLiveDay_ = nullptr;
    bool liveSinceReset_ = false;  // a live block has come since the chart was opened or reset
    bool archiveAdded_ = false;    // day files added since the last NotifyViews()
    CIndicatorList indicators_;
    std::int64_t lastMetaStockTrade_ = 0;
    bool exportEnabled_ = false, exportActive_ = false;
    std::string metaStockSymbol_;
};

// The chart's days as its time axis maps them; each call takes the chart lock.
ChartTimeMapping TimeMappingOf(CChartData& chart);

}  // namespace kestra::charts
