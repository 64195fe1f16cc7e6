#include "form1.h"

namespace velquor {

void Form1::Picture3_Click()
{
}

} // namespace velquor
