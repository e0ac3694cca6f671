/* libtridlib.so: the identification library's C interface.
 *
 * Load a package, submit a file, analyse it, then read the ranked candidates
 * (numbered from 1, best first) and facts about the package. Texts are UTF-8.
 * The calls share one state per process and may be made from any thread;
 * they are serialised inside the library. */
#ifndef QUARVEX_TRIDLIB_H
#define QUARVEX_TRIDLIB_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TRID_INFO_RES_COUNT = 1,    /* number of candidates of the last analysis */
    TRID_INFO_RES_TYPE = 2,     /* candidate's type description (text) */
    TRID_INFO_RES_EXT = 3,      /* candidate's usual extension(s), may be empty (text) */
    TRID_INFO_RES_POINTS = 4,   /* candidate's points (clamped to INT_MAX) */
    TRID_INFO_DEFS_COUNT = 1004 /* number of definitions loaded */
};

/* Largest number of bytes TrID_GetInfo writes, the terminating zero included. */
#define TRID_INFO_BUFFER_SIZE 4096

/* Loads "defs.qpk" from folder (which ends with a path separator). Returns
 * the number of definitions loaded; 0 when there is no usable package. */
int TrID_LoadDefsPack(const char* folder);

/* Names the file the next analysis looks at. Returns 1, or 0 for a null path. */
int TrID_SubmitFileA(const char* path);

/* Identifies the submitted file. Non-zero when the analysis was carried out
 * (even with no candidate); 0 when not: no package loaded, no file submitted,
 * or the file could not be read. */
int TrID_Analyze(void);

/* Answers a query (codes above). For text codes the text goes to buffer (at
 * most TRID_INFO_BUFFER_SIZE bytes, zero-terminated) and the result is its
 * length; numeric codes return the number and also write it as decimal text.
 * Unknown codes and out-of-range indexes return 0 and an empty text. buffer
 * may be null. */
int TrID_GetInfo(int code, int index, char* buffer);

#ifdef __cplusplus
}
#endif

#endif
