#pragma once
// Harnix's form class: the stored form "frmTestHost" names it, the container creates it
// and fills it from the file; its Load handler adds the two sample rows.

#include <kolvex/forms/Form.h>

namespace kolvex {

class frmTestHost : public kx::forms::Form {
public:
    // The class name the stored form gives, registered with the container by Harnix.
    static constexpr const char* kClassName = "frmTestHost";

    frmTestHost();

    // In design mode the form's code does not run: no rows are added.
    void SetDesignMode(bool p_bDesign) { m_bDesign = p_bDesign; }

private:
    void Form_Load();

    bool m_bDesign = false;
};

} // namespace kolvex
