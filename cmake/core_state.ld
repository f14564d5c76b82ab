/* Gathers the core's writable globals (everything of libmirelo_core.a in .data and
   .bss) into two sections of their own between named bounds, so that a looped show
   can save them once after the precalculation and put them back before each
   further round. The rules go before the default .data and .bss rules, which would
   otherwise take these inputs first. */
SECTIONS
{
    mirelo_core_data : {
        mirelo_core_data_start = .;
        *libmirelo_core.a:*(.data .data.*)
        mirelo_core_data_stop = .;
    }
}
INSERT BEFORE .data;
SECTIONS
{
    mirelo_core_bss (NOLOAD) : {
        mirelo_core_bss_start = .;
        *libmirelo_core.a:*(.bss .bss.* COMMON)
        mirelo_core_bss_stop = .;
    }
}
INSERT BEFORE .bss;
