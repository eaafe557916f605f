/*
 * Loads a stored form from the program folder, shows it and returns the result of the Qt backend's
 * Run as the exit status; an AutomationError on the way becomes a stderr message and status 1.
 */
#include <iostream>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/qt/QtBackend.h>

int main(int argc, char** argv) {
    using namespace kx::container;
    try {
        kx::qt::QtBackend qt(argc, argv); // raises an error when there is no display
        ClassLoader loader;
        auto stored = StoredForm::Load(ClassLoader::ProgramFolder() / "app.kxform", EFormMode::fmRun, loader);
        stored->GetForm()->Show();
        return qt.Run();
    } catch (const kx::AutomationError& e) {
        std::cerr << "app: " << e.Description() << " (error " << e.Number() << ")\n";
        return 1;
    }
}
