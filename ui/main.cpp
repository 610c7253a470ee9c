// vorn: the operator's window for the VORN 2-Wire adapter.
#include "adapter/BusAdapter.h"
#include "ui/UtilityApp.h"

int main(int argc, char* argv[]) {
    // The search runs before anything is on the screen; the port stays open until the dialog
    // has gone and this object goes out of scope.
    vorn::CBusAdapter theAdapter;
    vorn::ui::CUtilityApp theApp(argc, argv);
    theApp.InitInstance(theAdapter);
    return 0;
}
