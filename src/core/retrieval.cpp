/*
 * Delivers a retrieval's first result and ignores later ones.
 */
#include "retrieval.h"

void Retrieval::finish(const RetrievalResult &result)
{
    if (done)
        return;
    done = true;
    emit finished(result);
}
