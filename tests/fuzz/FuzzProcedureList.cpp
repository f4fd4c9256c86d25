// The procedure-list script an insurer's server hands over.
#include "FuzzInput.h"

#include "service/ProcedureList.h"
#include "service/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    parseProcedureScript(ScriptRunner::decode(fuzz::bytes(data, size)));
    return 0;
}
