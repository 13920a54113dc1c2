// What the numeric edits of the order forms accept as the user types: digits
// only, or a number with a point ("." or ",") and at most so many decimals,
// optionally with a leading minus sign.
#pragma once
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kestra::orderforms {

inline void AcceptDigits(QLineEdit* edit)
{
    if (edit) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), edit));
}

inline void AcceptNumber(QLineEdit* edit, int decimals, bool minus)
{
    if (!edit) return;
    QString pattern = minus ? "-?\\d*" : "\\d*";
    if (decimals > 0) pattern += QString("([.,]\\d{0,%1})?").arg(decimals);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

}  // namespace kestra::orderforms
