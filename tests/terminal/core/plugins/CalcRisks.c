/* A stand-in risk plug-in: the result is the length of the two texts. */
#include <string.h>

void CalcRisks(const char* transaction, const char* aspect, int* result)
{
    *result = (int)(strlen(transaction) + strlen(aspect));
}
