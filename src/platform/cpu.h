// Processor identification for cpu_has_mmx.
#pragma once

namespace mirelo {
bool cpu_reports_mmx();   // function 1, EDX bit 23 on x86; true on other processors
}
