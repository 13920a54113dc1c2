#include "terminal/orderforms/presenters/OrderFileImport.h"

#include <algorithm>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/ReferenceAnswer.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orderforms {

OrderFileImport::OrderFileImport(const std::filesystem::path& file, orders::OrderServices& services,
                                 orders::OrderSendServices& send, const orders::FileWatch& watch)
    : services_(services), send_(send), reader_(file, orders::OrderFileReader::LastLine::OnceStill, watch)
{
    done_ = !reader_.IsOpen();
}

void OrderFileImport::Step(Clock::time_point until)
{
    if (done_) return;
    // Whether the file is UTF-8 is known only once it has been read through.
    if (!reader_.Scan(until)) return;
    std::string raw;
    do {
        if (!reader_.Next(raw)) {
            // The last line waits for the file to be still: the next step
            // looks again.
            done_ = !reader_.Waiting();
            return;
        }
        ++line_;
        const std::string text = TrimRight(raw);
        if (text.empty()) continue;
        if (reader_.Torn()) {
            // Its writer may have had more to write: the order it holds may
            // not be the one the line will say.
            refusals_.push_back({line_, W("Строка не дописана: файл изменился во время чтения"), text});
            torn_ = line_;
        } else {
            ImportLine(text);
        }
    } while (Clock::now() < until);
}

void OrderFileImport::ImportLine(const std::string& text)
{
    // Each line starts from an order of its own: what a line does not set
    // (the action of an older positional record, the decimals and lot of an
    // instrument it does not name) is never the line before's.
    orders::COrderData scratch(services_);
    scratch.SetKind(16);
    std::string error;
    bool imported = false;
    {
        // The line's instrument, board, client and account are found, and
        // the order described, in one reference answer: the current
        // session's, held for this line only. While it is still to be read
        // the lists hold the old session's rows, which tell nothing of the
        // line.
        const orders::ReferenceAnswer answer(services_);
        if (!answer.Current())
            error = orders::ListsBeingUpdatedText();
        else
            imported = scratch.ImportLine(text, error) && orders::PutToPocket(scratch, send_);
    }
    if (imported)
        ++imported_;
    else
        refusals_.push_back({line_, std::move(error), text});
}

void OrderFileImport::Stop()
{
    if (done_) return;
    done_ = true;
    stopped_ = true;
}

double OrderFileImport::Progress() const
{
    if (reader_.Size() == 0) return done_ ? 1.0 : 0.0;
    // A file that grows while it is read is read to the size it had when
    // the import began, no further.
    return std::min(1.0, static_cast<double>(reader_.Position()) / static_cast<double>(reader_.Size()));
}

std::vector<OrderFileImport::Refusal> OrderFileImport::TakeRefusals() { return std::exchange(refusals_, {}); }

std::string OrderFileImport::WaitText() const
{
    return FormatStr(W("Ожидание окончания записи файла: строка %d ещё может дописываться...").c_str(), line_ + 1);
}

std::string OrderFileImport::ResultText() const
{
    if (!reader_.IsOpen()) {
        // A pipe or a device would never end, and a folder holds no lines.
        if (reader_.NotAFile()) return W("Ошибка при открытии файла. Это не обычный файл.");
        return W("Ошибка при открытии файла.");
    }
    std::string text = FormatStr(W("Импортировано %d заявок.").c_str(), imported_);
    // The lines after the last one read are not in the pocket: the trader
    // reads where the import ended.
    if (stopped_)
        text += FormatStr(W(" Импорт прерван, прочитано строк: %d.").c_str(), line_);
    else if (reader_.Failed())
        text += FormatStr(W(" Файл прочитан не до конца, прочитано строк: %d.").c_str(), line_);
    // Another program wrote the file meanwhile: what it wrote after the
    // import began is not read, and a last line it may not have finished
    // is named.
    else if (torn_ > 0)
        text += FormatStr(W(" Файл изменился во время чтения, строка %d не дописана.").c_str(), torn_);
    else if (reader_.Changed())
        text += FormatStr(W(" Файл изменился во время чтения, прочитано строк: %d.").c_str(), line_);
    return text;
}

}  // namespace kestra::orderforms
