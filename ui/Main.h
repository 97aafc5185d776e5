// The main window: the current transition table with its counts, and every command.
#pragma once

#include "Form.h"
#include "Services.h"

#include <QStringList>
#include <memory>

namespace tcoder {
class ResultPresenter;
}
namespace Ui {
class TMain_form;
}
class QMenu;
class TIn_form;

class TMain_form : public Form {
    Q_OBJECT

public:
    explicit TMain_form(Services& services, QWidget* parent = nullptr);
    ~TMain_form() override;

    void setEditor(TIn_form* editor);
    void setPresenter(tcoder::ResultPresenter* presenter);
    void setAuthorsWindow(QDialog* authors);

    // What the editor's OK writes back: the three fields and the list.
    void showTable(int32_t stateCount, int32_t rowCount, int32_t codeLen, const QStringList& lines);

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
    void popupAt(QWidget* source, const QPoint& pos);
    FileDialogOptions tableDialog(const QString& objectName) const;

    Services& services_;
    std::unique_ptr<Ui::TMain_form> ui;
    QMenu* PopupMenu1;
    QAction* Load1;
    QAction* Save1;
    QAction* N1;
    TIn_form* editor_ = nullptr;
    tcoder::ResultPresenter* presenter_ = nullptr;
    QDialog* authors_ = nullptr;
};
