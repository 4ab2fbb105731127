// Imports wininet at load time on purpose: the load-import check must reject it.
#include <windows.h>
#include <wininet.h>

int main() { return InternetAttemptConnect(0) == ERROR_SUCCESS ? 0 : 1; }
