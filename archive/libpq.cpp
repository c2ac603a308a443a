/*
 * Finds libpq's functions at run time and hands them out as one table of pointers. The first call
 * to Pq opens the library and fills the table through Load, once for the whole process even when
 * threads race. A failure is remembered too, so each later call throws the same error without
 * trying again.
 */
#include "archive/libpq.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "archive/archive_store.h"

namespace vormak {
namespace {

// Takes the pointer's type from the field it fills. Only the first absent name is kept, so the
// message names one function.
template <class Function>
void Load(void* library, const char* name, Function& out, std::string& missing) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  if (out == nullptr && missing.empty()) missing = name;
}

}  // namespace

const Libpq& Pq() {
  static Libpq pq{};
  static std::string problem;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    // RTLD_NOW makes unresolved symbols fail here, not in a later call. The handle is not closed,
    // since the pointers must stay valid.
    void* library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      problem = "PostgreSQL's client library (libpq5) is not installed";
      return;
    }
    std::string missing;
    Load(library, "PQconnectdbParams", pq.connectdbParams, missing);
    Load(library, "PQstatus", pq.status, missing);
    Load(library, "PQerrorMessage", pq.errorMessage, missing);
    Load(library, "PQfinish", pq.finish, missing);
    Load(library, "PQsetNoticeProcessor", pq.setNoticeProcessor, missing);
    Load(library, "PQexec", pq.exec, missing);
    Load(library, "PQexecParams", pq.execParams, missing);
    Load(library, "PQprepare", pq.prepare, missing);
    Load(library, "PQexecPrepared", pq.execPrepared, missing);
    Load(library, "PQsendQueryPrepared", pq.sendQueryPrepared, missing);
    Load(library, "PQsetSingleRowMode", pq.setSingleRowMode, missing);
    Load(library, "PQresultStatus", pq.resultStatus, missing);
    Load(library, "PQresultErrorMessage", pq.resultErrorMessage, missing);
    Load(library, "PQclear", pq.clear, missing);
    Load(library, "PQntuples", pq.ntuples, missing);
    Load(library, "PQgetisnull", pq.getisnull, missing);
    Load(library, "PQgetvalue", pq.getvalue, missing);
    Load(library, "PQgetlength", pq.getlength, missing);
    Load(library, "PQputCopyData", pq.putCopyData, missing);
    Load(library, "PQputCopyEnd", pq.putCopyEnd, missing);
    Load(library, "PQgetResult", pq.getResult, missing);
    Load(library, "PQtransactionStatus", pq.transactionStatus, missing);
    if (!missing.empty()) problem = "PostgreSQL's client library has no " + missing;
  });
  // Thrown outside call_once: an exception leaving the lambda would leave the flag unset and run
  // the loading again.
  if (!problem.empty()) throw ArchiveError(problem);
  return pq;
}

}  // namespace vormak
