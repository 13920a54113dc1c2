#include "platform/ui/Dialog.h"

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace kestra::ui {
namespace {

QString Q(const std::string& cp1251) { return QString::fromStdString(cp1251::ToUtf8(cp1251)); }
std::string S(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }

std::optional<long long> ParseInt(const std::string& text)
{
    std::string t = text;
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    if (t.empty()) return std::nullopt;
    std::size_t used = 0;
    try {
        long long v = std::stoll(t, &used, 10);
        if (used != t.size()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

void SetControlId(QWidget* control, int id) { control->setObjectName(QString::number(id)); }

QWidget* FindControl(const QWidget* root, int id)
{
    return root ? root->findChild<QWidget*>(QString::number(id)) : nullptr;
}

QWidget* DataExchange::Control(int id)
{
    QWidget* w = dialog_.Control(id);
    if (!w) Fail(id);
    return w;
}

void DataExchange::Fail(int id)
{
    if (!failedId_) failedId_ = id;
}

void DataExchange::Text(int id, std::string& value, int maxLength)
{
    if (Failed()) return;
    QWidget* w = Control(id);
    if (!w) return;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (maxLength > 0) e->setMaxLength(maxLength);
        if (saving_)
            value = S(e->text());
        else
            e->setText(Q(value));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (saving_) {
            value = S(c->currentText());
        } else if (c->isEditable()) {
            c->setEditText(Q(value));
        } else {
            c->setCurrentIndex(c->findText(Q(value)));
        }
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        if (saving_)
            value = S(p->toPlainText());
        else
            p->setPlainText(Q(value));
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        if (saving_)
            value = S(t->toPlainText());
        else
            t->setPlainText(Q(value));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        if (saving_)
            value = S(l->text());
        else
            l->setText(Q(value));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (saving_)
            value = S(b->text());
        else
            b->setText(Q(value));
    } else {
        Fail(id);
        return;
    }
    if (saving_ && maxLength > 0 && value.size() > static_cast<std::size_t>(maxLength))
        value.resize(static_cast<std::size_t>(maxLength));
}

template <class Spin, class T, class Format, class Parse>
void DataExchange::Number(int id, T& value, Format format, Parse parse)
{
    if (Failed()) return;
    QWidget* w = Control(id);
    if (!w) return;
    if (auto* s = qobject_cast<Spin*>(w)) {
        if (saving_)
            value = s->value();
        else
            s->setValue(value);
        return;
    }
    std::string text;
    if (!saving_) text = format(value);
    Text(id, text);
    if (!saving_ || Failed()) return;
    if (auto v = parse(text))
        value = *v;
    else
        Fail(id);
}

void DataExchange::Int(int id, int& value)
{
    Number<QSpinBox>(
        id, value, [](int v) { return std::to_string(v); },
        [](const std::string& text) -> std::optional<int> {
            auto v = ParseInt(text);
            if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
            return static_cast<int>(*v);
        });
}

void DataExchange::Double(int id, double& value)
{
    Number<QDoubleSpinBox>(
        id, value, [](double v) { return QString::number(v, 'g', 15).toStdString(); },
        [](const std::string& text) -> std::optional<double> {
            bool ok = false;
            double v = QString::fromStdString(text).trimmed().replace(',', '.').toDouble(&ok);
            return ok ? std::optional<double>(v) : std::nullopt;
        });
}

void DataExchange::Check(int id, bool& value)
{
    if (Failed()) return;
    auto* b = qobject_cast<QAbstractButton*>(Control(id));
    if (!b) {
        Fail(id);
        return;
    }
    if (saving_)
        value = b->isChecked();
    else
        b->setChecked(value);
}

void DataExchange::Index(int id, int& value)
{
    if (Failed()) return;
    QWidget* w = Control(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (saving_)
            value = c->currentIndex();
        else
            c->setCurrentIndex(value);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        if (saving_)
            value = l->currentRow();
        else
            l->setCurrentRow(value);
    } else {
        Fail(id);
    }
}

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

int Dialog::DoModal()
{
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
    return exec();
}

void Dialog::CreateModeless()
{
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
    show();
}

bool Dialog::UpdateData(bool saveAndValidate)
{
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    if (dx.Failed()) {
        if (QWidget* w = Control(*dx.FailedControl())) w->setFocus();
        return false;
    }
    return true;
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::EndDialog(int result) { done(result); }

}  // namespace kestra::ui
