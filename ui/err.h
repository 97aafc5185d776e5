// The encoding-error window: some state stayed without a code; the table as entered can
// be saved for later analysis.
#pragma once

#include "Form.h"
#include "Services.h"

#include <memory>

namespace Ui {
class TError_form;
}

class TError_form : public Form {
    Q_OBJECT

public:
    explicit TError_form(Services& services, QWidget* parent = nullptr);
    ~TError_form() override;

public slots:
    // "Сохранить": saves the table as entered (WorkTable) as a .prs file.
    void Button2Click();
    // The help button: this window's help topic.
    void SBHelpClick();

private:
    std::unique_ptr<Ui::TError_form> ui;
    Services& services_;
};
