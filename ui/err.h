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
    void Button2Click();
    void SBHelpClick();

private:
    std::unique_ptr<Ui::TError_form> ui;
    Services& services_;
};
