#include "retrieval.h"

void Retrieval::finish(const RetrievalResult &result)
{
    if (outcome)
        return;
    outcome = result;
    emit finished(result);
}
