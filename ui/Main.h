// The main window: the current transition table with its counts, and every command.
#pragma once

#include "Form.h"
#include "Services.h"

#include <memory>

namespace tcoder {
class ResultPresenter;
}
namespace Ui {
class TMain_form;
}
class QMenu;

class TMain_form : public Form {
    Q_OBJECT

public:
    explicit TMain_form(Services& services, QWidget* parent = nullptr);
    ~TMain_form() override;

    // The editor hands the table back by accepting; the window then shows it.
    void setEditor(QDialog* editor);
    void setPresenter(tcoder::ResultPresenter* presenter);
    void setAuthorsWindow(QDialog* authors);

    // Kept across a run.
    int32_t SavedStateCount = 0;
    int32_t SavedCodeLen = 0;

public slots:
    // Each time the window opens: the focus on "Исходные данные", the commands enabled.
    void FormActivate();
    // Saving and "Вычислить" enabled only while there is a table.
    void mpChkEnbl();
    // Shows the table as read from a file, its numbers two spaces apart.
    void mpShowRes();
    // "Импорт /Експорт" opening: its saving enabled only while there is a table.
    void Importexport1Click();
    // "Исходные данные", "Изменить данные" or a double-click on the list: the table editor.
    void Button1Click();
    // "Вычислить": codes the states (result and error windows), then restores the table.
    void Button2Click();
    // "Запись в файл ..." (Alt+S): saves the table as a .prs file.
    void Savetofile1Click();
    // "Чтение из файла..." (Alt+L): loads a .prs table and shows it.
    void Loadfromfile1Click();
    // "Выход" (Alt+D): asks, then ends the program.
    void Exit1Click();
    // "Создатели": the authors window.
    void MICreatClick();
    // "Содержание": the contents of the help.
    void MIContensClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list and the three fields from the store, the list's numbers `gap` apart.
    void mpShowTable(const QString& gap);
    void mpShowEdited();
    void popupAt(QWidget* source, const QPoint& pos);
    FileDialogOptions tableDialog(const QString& objectName) const;

    Services& services_;
    std::unique_ptr<Ui::TMain_form> ui;
    QMenu* PopupMenu1;
    QAction* Load1;
    QAction* Save1;
    QAction* N1;
    QDialog* editor_ = nullptr;
    tcoder::ResultPresenter* presenter_ = nullptr;
    QDialog* authors_ = nullptr;
};
