// The responder half of the Qt backend: real message boxes, file choosers,
// pop-up menus and modal loops.
#include "QtInternal.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

namespace mfc {
namespace qt {

namespace {

QString Russian(const char* utf8) { return QString::fromUtf8(utf8); }

struct BoxButton
{
    int id;
    const char* text;
    QMessageBox::ButtonRole role;
};

std::vector<BoxButton> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, "ОК", QMessageBox::AcceptRole}, {IDCANCEL, "Отмена", QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Прервать", QMessageBox::RejectRole},
                {IDRETRY, "Повтор", QMessageBox::AcceptRole},
                {IDIGNORE, "Пропустить", QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Да", QMessageBox::YesRole},
                {IDNO, "Нет", QMessageBox::NoRole},
                {IDCANCEL, "Отмена", QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{IDYES, "Да", QMessageBox::YesRole}, {IDNO, "Нет", QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Повтор", QMessageBox::AcceptRole}, {IDCANCEL, "Отмена", QMessageBox::RejectRole}};
    default:
        return {{IDOK, "ОК", QMessageBox::AcceptRole}};
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & 0xF0)
    {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A chooser filter: "XML files (*.xml)" with the patterns "*.xml".
QString FilterOf(const std::pair<std::string, std::string>& filter)
{
    QString description = ToQString(filter.first);
    QString patterns = ToQString(filter.second).replace(QLatin1Char(';'), QLatin1Char(' '));
    if (description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
        return description;
    return description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

void Fill(QMenu& out, CMenu& menu)
{
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
    {
        UINT state = menu.GetMenuState(i, MF_BYPOSITION);
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        if (state & MF_SEPARATOR)
        {
            out.addSeparator();
            continue;
        }
        if (CMenu* sub = menu.GetSubMenu(i))
        {
            Fill(*out.addMenu(ToQString(text.str())), *sub);
            continue;
        }
        QAction* action = out.addAction(ToQString(text.str()));
        action->setData(menu.GetMenuItemID(i));
        action->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
        if (state & MF_CHECKED)
        {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

}  // namespace

QWidget* Backend::OwnerWidget(HWND owner) const
{
    HWND top = owner;
    while (top && ParentOf(top))
        top = ParentOf(top);
    if (QWidget* w = WidgetOf(top))
        return w;
    return QApplication::activeWindow();
}

int Backend::MessageBox(const MessageBoxRequest& request)
{
    QMessageBox box(OwnerWidget(request.owner));
    box.setWindowTitle(ToQString(request.caption));
    box.setText(ToQString(request.text));
    box.setIcon(IconOf(request.type));
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    QAbstractButton* cancel = nullptr;
    for (const BoxButton& b : ButtonsOf(request.type))
    {
        QPushButton* button = box.addButton(Russian(b.text), b.role);
        buttons.emplace_back(button, b.id);
        if (b.id == IDCANCEL || (request.type & MB_TYPEMASK) == MB_OK)
            cancel = button;
    }
    size_t def = (request.type & MB_DEFMASK) >> 8;
    if (def < buttons.size())
        box.setDefaultButton(static_cast<QPushButton*>(buttons[def].first));
    if (cancel)
        box.setEscapeButton(cancel);
    box.exec();
    for (const auto& [button, id] : buttons)
        if (box.clickedButton() == button)
            return id;
    return MessageBoxDefaultAnswer(request.type);
}

bool Backend::ChooseFile(const FileDialogRequest& request, FileDialogAnswer& answer)
{
    QString dir = request.initialDir.empty() ? QDir::currentPath() : ToQString(request.initialDir);
    QFileDialog dialog(OwnerWidget(request.owner), ToQString(request.title), dir);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                          : QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& f : request.filters)
        filters << FilterOf(f);
    if (!filters.isEmpty())
    {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(request.filterIndex - 1, filters.first()));
    }
    if (!request.fileName.empty())
        dialog.selectFile(ToQString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    bool lossless = true;
    answer.path = FromQString(dialog.selectedFiles().first(), false, &lossless);
    answer.unrepresentable = !lossless;
    answer.filterIndex = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return true;
}

UINT Backend::ChooseMenuItem(CMenu& menu, CPoint point, HWND)
{
    QMenu popup;
    Fill(popup, menu);
    QAction* chosen = popup.exec(QPoint(point.x, point.y));
    return chosen ? chosen->data().toUInt() : 0;
}

void Backend::ShowSystemMenu(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    QWidget* widget = WidgetOf(hwnd);
    CMenu* menu = wnd ? wnd->GetSystemMenu(FALSE) : nullptr;
    if (!menu || !widget)
        return;
    QPoint at = widget->mapToGlobal(QPoint(0, 0));
    if (UINT command = ChooseMenuItem(*menu, CPoint(at.x(), at.y()), hwnd))
        if (CWnd* still = CWnd::FromHandle(hwnd))
            mfc::user::SysCommand(*still, command);
}

void Backend::RunModalLoop(CDialog& dialog)
{
    if (QWidget* widget = WidgetOf(dialog.m_hWnd))
    {
        Sync sync(*this);
        widget->hide();
        widget->setWindowModality(Qt::ApplicationModal);
        widget->show();
        ApplyTrackingLimits(dialog.m_hWnd);
    }
    QEventLoop loop;
    m_loops.emplace_back(&dialog, &loop);
    if (dialog.IsModalLoopRunning())
        loop.exec();
    m_loops.pop_back();
}

void Backend::EndModalLoop(CDialog& dialog)
{
    for (auto& [d, loop] : m_loops)
        if (d == &dialog)
            loop->quit();
}

}  // namespace qt
}  // namespace mfc
