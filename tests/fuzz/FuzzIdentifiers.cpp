// Identifier checks of typed numbers: IČO, birth number, DIČ and the parts of a bank account.
#include "FuzzInput.h"

#include "data/Kontroly.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    const QString typed = fuzz::text(data, size);
    bool faulty = false;
    CheckIco(typed, false, faulty, {});
    CheckRc(typed, false, faulty, {});
    CheckDic(typed, false, faulty, {});
    CheckAccountPrefix(typed, false, faulty, {});
    CheckAccountNumber(typed, false, faulty, {});
    SplitAccount(typed, false, faulty, {});
    RemoveSpaces(typed);
    return 0;
}
