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
    void FormActivate();
    void mpChkEnbl();
    void mpShowRes();
    void Importexport1Click();
    void Button1Click();
    void Button2Click();
    void Savetofile1Click();
    void Loadfromfile1Click();
    void Exit1Click();
    void MICreatClick();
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
