// The download step of a job. It asks the archive server, through the
// communicator, for the list of days, creates the output folder and fetches
// each missing day in range. The communicator joins this program later; until
// then no list request can be formed and every job ends with that result.
#include "platform/Cp1251.h"
#include "zivozarivid/Tarchiveloader.h"

namespace kestra::zivozarivid {

int TArchiveLoader::Download()
{
    Log(W("Загрузка идентификаторов файлов"));
    Log(W("Ошибка в процессе загрузки идентификаторов файлов! Код -1."));
    return kDownloadNotFormed;
}

}  // namespace kestra::zivozarivid
