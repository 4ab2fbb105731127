// Calls delay-loaded functions through the headers' dllimport declarations, the way the
// installer and libcurl do. Linked against the unmended delay library its slots are 0.
#include <windows.h>
#include <wininet.h>
#include <wincrypt.h>

int main() {
    HINTERNET session = InternetOpenW(L"probe", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (session) InternetCloseHandle(session);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (store) CertCloseStore(store, 0);
    return session && store ? 0 : 1;
}
