#include <iostream>

#include "platform/automation/AutomationError.h"
#include "platform/container/ClassLoader.h"
#include "platform/container/StoredForm.h"
#include "platform/qt/QtBackend.h"

int main(int argc, char** argv) {
    try {
        kx::qt::QtBackend qt(argc, argv); // raises an error when there is no display
        kx::container::ClassLoader loader;
        auto stored = kx::container::StoredForm::Load(kx::container::ClassLoader::ProgramFolder() / "app.kxform",
                                                      kx::container::EFormMode::fmRun, loader);
        stored->GetForm()->Show();
        return qt.Run();
    } catch (const kx::AutomationError& e) {
        std::cerr << "app: " << e.Description() << " (error " << e.Number() << ")\n";
        return 1;
    }
}
