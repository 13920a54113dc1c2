// A list box of a form as the order presenters see it: numbered entries with
// their data, the choice, enabling and showing.
#pragma once
#include <QComboBox>
#include <string>

#include "platform/ui/QtConvert.h"
#include "terminal/orders/OrderCombos.h"

namespace kestra::orderforms {

class QtOrderCombo : public orders::IOrderCombo {
public:
    explicit QtOrderCombo(QComboBox* combo) : m_combo(combo) {}
    void Clear() override { m_combo->clear(); }
    int AddItem(const std::string& text, int data) override
    {
        m_combo->addItem(ui::Q(text), data);
        return m_combo->count() - 1;
    }
    int Count() const override { return m_combo->count(); }
    int ItemData(int index) const override { return m_combo->itemData(index).toInt(); }
    int Selection() const override { return m_combo->currentIndex(); }
    void Select(int index) override { m_combo->setCurrentIndex(index); }
    void Enable(bool on) override { m_combo->setEnabled(on); }
    void Show(bool on) override { m_combo->setVisible(on); }

private:
    QComboBox* m_combo;
};

}  // namespace kestra::orderforms
