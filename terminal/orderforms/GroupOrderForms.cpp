/*
 * Lays out the portfolio order form in a plain and a repo variety, chosen by one flag. The flag
 * changes the form id, several captions and the rows around the shares, while the entry fields
 * keep the same ids, so one presenter class serves both. The factories registered at the end carry
 * a callback for editing account groups, which the form runs on request.
 */
#include "terminal/orderforms/GroupOrderForms.h"

#include <QLineEdit>

namespace kestra::orderforms {

namespace g = ids::grp;

GroupOrderForm::GroupOrderForm(IOrderFormHost& host, bool repo, std::function<void()> editGroups)
    : OrderFormWidget(repo ? kGroupRepoFormId : kGroupOrderFormId, host), m_editGroups(std::move(editGroups))
{
    int row = 0;
    AddCombo(ids::kAction, row, 0);
    AddCombo(ids::kKind, row, 1);
    AddLabel(ids::kNumber, "№", ++row, 0);
    AddLabel(1800, "&Портфель", ++row, 0);
    AddCombo(g::kPortfolio, row, 1);
    AddButton(g::kGroups, "...", ++row, 1);
    AddLabel(1801, "&Стратегия", ++row, 0);
    AddCombo(g::kStrategy, row, 1);
    AddCombo(ids::kSecurity, ++row, 0);
    // The ids stay while the captions turn round: in the repo form kBuy reads sell/buy and kSell
    // reads buy/sell.
    AddRadio(ids::kBuy, repo ? "Продать/Купить" : "&Купить", ++row, 0);
    AddRadio(ids::kSell, repo ? "Купить/Продать" : "&Продать", row, 1);
    AddLabel(1464, repo ? "Ставка, %" : "&Цена", ++row, 0);
    AddEdit(ids::kPrice, 10, row, 1);
    AddLabel(1466, "Су&мма", ++row, 0);
    AddEdit(ids::kSum, 21, row, 1);
    AddLabel(1465, "К&оличество", ++row, 0);
    AddEdit(ids::kQuantity, 10, row, 1);
    AddLabel(1802, "Лот", ++row, 0);
    AddLabel(g::kLot, "", row, 1);
    // Repo has one row more, so the share edit stands in row 12 there and in row 11 otherwise. Its
    // caption also has a different id in each variety.
    if (repo) {
        AddLabel(1642, "Расч.цена", ++row, 0);
        AddLabel(g::kBasePrice, "", row, 1);
        AddLabel(1467, "% своб.средств", ++row, 0);
    } else {
        AddLabel(g::kShareLabel, "% от денежных средств", ++row, 0);
    }
    AddEdit(g::kFreeShare, 10, row, 1);
    AddLabel(1468, repo ? "% портфеля" : "% от оценки портфеля", ++row, 0);
    AddEdit(g::kPortfolioShare, 10, row, 1);
    AddRadio(ids::kLimit, "&Лимитированная", ++row, 0);
    AddRadio(ids::kMarket, "&Рыночная", row, 1);
    AddCheck(ids::kKillBalance, "Сн&ять остаток", ++row, 0);
    AddCheck(ids::kFillOrKill, "&Немедленно или отклонить", row, 1);
    AddLabel(1803, "Приме&чание", ++row, 0);
    AddEdit(ids::kComment, 8, row, 1);
    AddSendButtons(row);
    AddCombo(ids::kClient, ++row, 0);
    Show(ids::kClient, false);
    SetPresenter(std::make_unique<GroupOrderPresenter>(*this, m_host, *this, repo));
}

void GroupOrderForm::EditAccountGroups()
{
    // Calling an empty std::function throws, so without a callback the request is ignored.
    if (m_editGroups) m_editGroups();
}

void GroupOrderForm::SetReadOnly(int id, bool on)
{
    // An id that is missing or is not a line edit is passed over.
    if (auto* edit = Control<QLineEdit>(id)) edit->setReadOnly(on);
}

void RegisterGroupOrderForms(OrderFormRegistry& forms, std::function<void()> editGroups)
{
    // Each factory captures its own copy, because it can be called after this function has
    // returned, and more than once.
    forms.Register("CFormOrderGrp", [editGroups](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<GroupOrderForm>(host, false, editGroups);
    });
    forms.Register("CFormOrderGrpRepoCP", [editGroups](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<GroupOrderForm>(host, true, editGroups);
    });
}

}  // namespace kestra::orderforms
