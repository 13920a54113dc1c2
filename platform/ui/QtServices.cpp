#include "platform/ui/QtServices.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Application.h"
#include "platform/ui/AsidePlace.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/TradersWindow.h"
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestra::ui {

QString QPath(std::string_view text)
{
    const std::string native = platform::FilePath(text).native();
    return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

std::string SPath(const QString& path)
{
    return platform::PathText(std::filesystem::path(QFile::encodeName(path).toStdString()));
}

namespace {

const char* const kResultProperty = "kestraResult";

// The file dialog's list over the file system model, which writes sizes and
// dates in the system's language and has no Russian name for a folder's type.
class RussianFileColumnsModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
        case kSizeColumn:
            if (!folder) return SizeText(files->size(source));
            break;
        case kTypeColumn:
            if (folder) return QString::fromUtf8("Папка");
            break;
        case kDateColumn: return RussianLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3;

    static QString SizeText(qint64 bytes)
    {
        if (bytes < 1024) return QString::fromUtf8("%1 байт").arg(bytes);
        return RussianLocale().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
    }
};

QMessageBox::Icon IconOf(MbIcon icon)
{
    switch (icon) {
    case MbIcon::Error: return QMessageBox::Critical;
    case MbIcon::Warning: return QMessageBox::Warning;
    case MbIcon::Information: return QMessageBox::Information;
    case MbIcon::Question: return QMessageBox::Question;
    case MbIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The buttons of the program's message boxes read as on the system the
// program was made for, whatever language the toolkit speaks.
QString ButtonText(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Cancel: return QString::fromUtf8("Отмена");
    case QMessageBox::Yes: return QString::fromUtf8("Да");
    case QMessageBox::No: return QString::fromUtf8("Нет");
    case QMessageBox::Retry: return QString::fromUtf8("Повтор");
    default: return {};
    }
}

std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(MbButtons b)
{
    switch (b) {
    case MbButtons::Ok: return {{QMessageBox::Ok, IDOK}};
    case MbButtons::OkCancel: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MbButtons::YesNo: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MbButtons::YesNoCancel:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MbButtons::RetryCancel: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    }
    return {{QMessageBox::Ok, IDOK}};
}

}  // namespace

int FontPixels(int height)
{
    return static_cast<int>(std::min<long long>(std::llabs(static_cast<long long>(height)), kMostFontPixels));
}

QFont ToQFont(const LogFont& f)
{
    QFont q(Q(f.face));
    const int px = FontPixels(f.height);
    if (px > 0) q.setPixelSize(px);
    q.setWeight(f.weight >= 600 ? QFont::Bold : QFont::Normal);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikeOut);
    return q;
}

LogFont FromQFont(const QFont& q, int charSet)
{
    LogFont f;
    f.face = S(q.family());
    int px = q.pixelSize();
    if (px <= 0) px = static_cast<int>(std::lround(q.pointSizeF() * 96.0 / 72.0));
    f.height = -px;
    f.weight = q.bold() ? 700 : 400;
    f.italic = q.italic();
    f.underline = q.underline();
    f.strikeOut = q.strikeOut();
    f.charSet = charSet;
    return f;
}

namespace {

// What a box shown over `owner` must not hide: the child window that has
// the trader's keys (the active one when none has them), its fields, and the
// field itself, as far as each is on the screen; a field outside the child
// windows (the tool bar's search box) is kept clear of as his window.
AsideSurroundings SurroundingsOf(QWidget& owner)
{
    AsideSurroundings s;
    s.over = owner.frameGeometry();
    if (QScreen* screen = owner.screen()) s.screen = screen->availableGeometry();
    QWidget* keys = owner.focusWidget();
    if (keys && !keys->isVisible()) keys = nullptr;
    QMdiSubWindow* worked = nullptr;
    for (QWidget* w = keys; w && !worked; w = w->parentWidget())
        worked = qobject_cast<QMdiSubWindow*>(w);
    if (!keys)
        if (auto* area = owner.findChild<QMdiArea*>()) worked = area->activeSubWindow();
    if (keys) s.focus = OnScreen(*keys);
    if (!worked) {
        s.worked = s.focus;
        return s;
    }
    s.worked = OnScreen(*worked);
    s.fields = FieldsOnScreen(*worked);
    return s;
}

// A box shown aside takes its place as it shows, its size known by then,
// before the window system shows it anywhere else.
class AsideBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        if (e->spontaneous() || !parentWidget()) return;
        move(AsideBoxPlace(frameGeometry().size(), SurroundingsOf(*parentWidget()->window())));
    }
};

}  // namespace

std::unique_ptr<QMessageBox> QtMessageBoxService::Make(const MessageBoxRequest& r, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    Fill(*box, r);
    return box;
}

namespace {

// What the window system's frame adds to a box on the screen (its title
// bar), and a margin: a box no higher than the screen less this has its
// buttons on the screen wherever it is put.
constexpr int kFrameRoom = 64;

// Whether every line of `more` that `laidOut` (the text `box` shows) does
// not have is narrower than the box's text: more lines on a line each.
bool OnTheirOwnLines(const QMessageBox& box, const std::string& laidOut, const std::string& more)
{
    // The box's text, as laid out with `laidOut`.
    const auto* label = box.findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || label->textFormat() == Qt::RichText || Qt::mightBeRichText(Q(more))) return false;
    const QStringList before = Q(laidOut).split(u'\n');
    const QFontMetrics metrics(label->font());
    const int width = label->contentsRect().width();
    // Each line `more` adds narrower than the text is wide: it neither
    // wraps nor widens the box, and what was laid out before stays as it was.
    for (const QString& line : Q(more).split(u'\n'))
        if (!before.contains(line) && metrics.horizontalAdvance(line) >= width) return false;
    return true;
}

}  // namespace

std::size_t QtMessageBoxService::RowsThatFit(const MessageBoxRequest& r, QWidget* parent)
{
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen || r.named == 0) return r.named;
    const int room = screen->availableGeometry().height() - kFrameRoom;
    // The box laid out as it would be shown, but not on the screen, with as
    // many rows as the screen seems to hold, then a row more or less.
    QMessageBox probe;
    Fill(probe, Settled(r, 0));
    probe.setWindowModality(Qt::NonModal);
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    probe.show();
    const auto height = [&](std::size_t shown) {
        // A shown box takes the size its text needs as the text is set.
        probe.setText(Q(ShownText(r, shown)));
        return probe.height();
    };
    const int none = height(0);
    const int one = height(1);
    std::size_t good = 0, bad = 0;
    if (one > room) {
        bad = 1;
    } else if (one > none) {
        // Rows named a line each add a line's height each.
        good = 1;
        const std::size_t guess =
            std::min(r.named, 1 + static_cast<std::size_t>(room - one) / static_cast<std::size_t>(one - none));
        const int two = guess > 1 ? height(2) : one;
        if (guess > 1 && two - one == one - none && OnTheirOwnLines(probe, ShownText(r, 2), ShownText(r, guess + 1))) {
            // Laying out a box of many lines costs as much again for each
            // of them: the lines that come after the second each take a
            // line of their own, as the second did, so the height is known.
            return guess;
        }
        if (height(guess) <= room) {
            good = guess;
            if (guess < r.named && height(guess + 1) > room) bad = guess + 1;
        } else {
            bad = guess;
        }
    } else {
        good = 1;
    }
    // Otherwise (rows that share lines, a guess that missed): more and more
    // rows until they no longer fit, then halves between.
    while (bad == 0 && good < r.named) {
        const std::size_t next = std::min(r.named, 2 * good);
        if (height(next) > room)
            bad = next;
        else
            good = next;
    }
    while (bad > good + 1) {
        const std::size_t middle = good + (bad - good) / 2;
        (height(middle) <= room ? good : bad) = middle;
    }
    probe.hide();
    return good;
}

void QtMessageBoxService::Fill(QMessageBox& box, const MessageBoxRequest& r)
{
    if (r.named > 0 && r.namedText) {
        // The rows it names: as many as leave its buttons on the screen.
        Fill(box, Settled(r, RowsThatFit(r, box.parentWidget())));
        return;
    }
    std::string caption = r.caption;
    if (caption.empty() && Application::Current()) caption = Application::Current()->Title();
    box.setWindowTitle(Q(caption));
    box.setText(Q(r.text));
    box.setIcon(IconOf(r.icon));
    bool first = true;
    for (auto [button, id] : ButtonsOf(r.buttons)) {
        QAbstractButton* b = box.addButton(button);
        b->setText(ButtonText(button));
        b->setProperty(kResultProperty, id);
        if ((r.defaultButton == 0 && first) || r.defaultButton == id) box.setDefaultButton(button);
        first = false;
    }
    if (!r.checkText.empty()) {
        auto* check = new QCheckBox(Q(r.checkText));
        check->setChecked(r.checked);
        box.setCheckBox(check);
    }
}

int QtMessageBoxService::ResultOf(const QMessageBox& box)
{
    QAbstractButton* b = box.clickedButton();
    if (!b) return IDCANCEL;
    return b->property(kResultProperty).toInt();
}

MessageBoxResult QtMessageBoxService::Show(const MessageBoxRequest& request, QWidget* parent)
{
    // Through the runner, so that scripted tests answer it like any dialog.
    return ModalRunner::Modal(request, parent);
}

void QtMessageBoxService::ShowAside(const MessageBoxRequest& request, QWidget* parent, std::function<void()> closed)
{
    // It stands where it hides nothing of the window he works in.
    auto made = std::make_unique<AsideBox>(ParentOrTradersWindow(parent));
    Fill(*made, request);
    QMessageBox* box = made.release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Neither the toolkit nor a window manager gives it the keyboard when
    // it shows; the trader's click does.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    // Closed after his click, the box hands the keys back to the window it
    // stood over, to the field he typed in there, as every window that goes
    // with them does (WindowPolicy.h).
    if (closed) QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)] { closed(); });
    box->show();
}

void RussianFileColumns(QFileDialog& dialog) { dialog.setProxyModel(new RussianFileColumnsModel(&dialog)); }

std::optional<std::string> QtFileDialogService::Choose(const FileDialogRequest& r, QWidget* parent)
{
    QFileDialog dialog(ParentOrTradersWindow(parent), Q(r.title));
    RussianFileColumns(dialog);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.filter.empty()) dialog.setNameFilter(Q(ConvertFileFilter(r.filter)));
    if (!r.defaultExt.empty()) dialog.setDefaultSuffix(Q(r.defaultExt));
    if (!r.initialPath.empty()) dialog.selectFile(QPath(r.initialPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return SPath(dialog.selectedFiles().front());
}

std::optional<LogFont> QtFontDialogService::Choose(const LogFont& current, QWidget* parent)
{
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, ToQFont(current), ParentOrTradersWindow(parent), QString(),
                                        QFontDialog::DontUseNativeDialog);
    if (!ok) return std::nullopt;
    LogFont f = FromQFont(chosen, current.charSet);
    // The dialog offers no effects: underline and strike-out stay as they were.
    f.underline = current.underline;
    f.strikeOut = current.strikeOut;
    return f;
}

std::optional<ColorRef> QtColorDialogService::Choose(ColorRef current, QWidget* parent)
{
    QColor initial(RedOf(current), GreenOf(current), BlueOf(current));
    QColor c = QColorDialog::getColor(initial, ParentOrTradersWindow(parent));
    if (!c.isValid()) return std::nullopt;
    return Rgb(c.red(), c.green(), c.blue());
}

bool QtPrintService::PrintText(std::string_view text, const LogFont& font, std::string_view title, QWidget* parent)
{
    QPrinter printer;
    printer.setDocName(Q(title));
    QPrintDialog dialog(&printer, ParentOrTradersWindow(parent));
    if (dialog.exec() != QDialog::Accepted) return false;
    QTextDocument doc;
    doc.setDefaultFont(ToQFont(font));
    doc.setPlainText(Q(text));
    doc.print(&printer);
    return printer.printerState() != QPrinter::Error;
}

bool QtPrintService::PrintGrid(const PrintedGrid& grid, QWidget* parent)
{
    QPrinter printer;
    printer.setDocName(Q(grid.title));
    QPrintDialog dialog(&printer, ParentOrTradersWindow(parent));
    if (dialog.exec() != QDialog::Accepted) return false;
    const int dpi = printer.resolution();
    const GridPages pages(grid, QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(dpi).size()), dpi);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int page = 0; page < pages.Count(); ++page) {
        if (page > 0 && !printer.newPage()) break;
        pages.Paint(painter, page);
    }
    painter.end();
    return printer.printerState() != QPrinter::Error;
}

bool QtShellService::OpenUrl(std::string_view url)
{
    if (!IsWebAddress(url)) return false;
    return QDesktopServices::openUrl(QUrl(Q(url)));
}

bool QtShellService::OpenFile(std::string_view path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QPath(path)));
}

std::optional<std::int64_t> QtShellService::StartProcess(std::string_view program, const std::vector<std::string>& args,
                                                         std::string_view workingDir)
{
    QStringList list;
    for (auto& a : args)
        list << Q(a);
    qint64 pid = 0;
    if (!QProcess::startDetached(QPath(program), list, QPath(workingDir), &pid)) return std::nullopt;
    return pid;
}

}  // namespace kestra::ui
