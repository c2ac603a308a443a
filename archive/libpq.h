#pragma once

#include <libpq-fe.h>

namespace vormak {

// libpq, loaded when a PostgreSQL archive is first used: every run of the
// decoder would otherwise pay for loading it and the thirty libraries it
// brings (TLS, Kerberos, LDAP), most of a small run's time.
struct Libpq {
  decltype(&::PQconnectdbParams) connectdbParams;
  decltype(&::PQstatus) status;
  decltype(&::PQerrorMessage) errorMessage;
  decltype(&::PQfinish) finish;
  decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
  decltype(&::PQexec) exec;
  decltype(&::PQexecParams) execParams;
  decltype(&::PQprepare) prepare;
  decltype(&::PQexecPrepared) execPrepared;
  decltype(&::PQsendQueryPrepared) sendQueryPrepared;
  decltype(&::PQsetSingleRowMode) setSingleRowMode;
  decltype(&::PQresultStatus) resultStatus;
  decltype(&::PQresultErrorMessage) resultErrorMessage;
  decltype(&::PQclear) clear;
  decltype(&::PQntuples) ntuples;
  decltype(&::PQgetisnull) getisnull;
  decltype(&::PQgetvalue) getvalue;
  decltype(&::PQgetlength) getlength;
  decltype(&::PQputCopyData) putCopyData;
  decltype(&::PQputCopyEnd) putCopyEnd;
  decltype(&::PQgetResult) getResult;
  decltype(&::PQtransactionStatus) transactionStatus;
};

// The library, loaded once; throws ArchiveError when it is not installed.
const Libpq& Pq();

}  // namespace vormak
