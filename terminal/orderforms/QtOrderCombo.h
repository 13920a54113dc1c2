// A list box of a form as the order presenters see it: numbered entries with
// their data and the keys of the rows they stand for, the choice, enabling
// and showing. The list chooses nothing by itself: filled, it holds no
// choice until the program settles one by key.
#pragma once
#include <QByteArray>
#include <QComboBox>
#include <QSignalBlocker>
#include <string>

#include "platform/ui/QtConvert.h"
#include "terminal/orders/OrderCombos.h"

namespace kestra::orderforms {

class QtOrderCombo : public orders::IOrderCombo {
public:
    explicit QtOrderCombo(QComboBox* combo) : m_combo(combo) {}
    using orders::IOrderCombo::AddItem;
    void Clear() override { m_combo->clear(); }
    int AddItem(const std::string& text, int data, const std::string& key) override
    {
        // The toolkit's list makes the first entry added to it current; here
        // an entry added leaves the choice as it was, none included, and the
        // list says nothing of a change that did not happen.
        const bool none = m_combo->currentIndex() < 0;
        const QSignalBlocker quiet(m_combo);
        m_combo->addItem(ui::Q(text), data);
        const int index = m_combo->count() - 1;
        // The key's bytes as they are: it is compared, never shown.
        m_combo->setItemData(index, QByteArray(key.data(), static_cast<qsizetype>(key.size())), kKeyRole);
        if (none) m_combo->setCurrentIndex(-1);
        return index;
    }
    int Count() const override { return m_combo->count(); }
    int ItemData(int index) const override { return m_combo->itemData(index).toInt(); }
    std::string ItemKey(int index) const override
    {
        const QByteArray key = m_combo->itemData(index, kKeyRole).toByteArray();
        return std::string(key.constData(), static_cast<std::size_t>(key.size()));
    }
    std::string ItemText(int index) const override { return ui::S(m_combo->itemText(index)); }
    int Selection() const override { return m_combo->currentIndex(); }
    void Select(int index) override { m_combo->setCurrentIndex(index); }
    void Enable(bool on) override { m_combo->setEnabled(on); }
    void Show(bool on) override
    {
        m_shown = on;
        m_combo->setVisible(on);
    }
    bool IsShown() const override { return m_shown; }

private:
    static constexpr int kKeyRole = Qt::UserRole + 1;
    QComboBox* m_combo;
    // What the form was told: asked before the form is on screen too.
    bool m_shown = true;
};

}  // namespace kestra::orderforms
