#!/bin/sh
# Checks the image, audio/video, font, document, science and 3D definitions
# against sample files that were verified by hand (and compared with file(1)).
# The samples are not committed: they come from Debian packages unpacked with
# dpkg-deb -x under /tmp/samples/x* (python3-scipy, python3-nibabel,
# python3-pydicom, python3-astropy, python3-h5py, gimp-data, freepats,
# fonts-wine, fonts-font-awesome, fonts-wqy-zenhei, gsfonts,
# texlive-fonts-recommended, console-setup-linux, assimp-testmodels,
# goattracker, hivelytracker, bambootracker, pingus-data, openttd-openmsx,
# grub-common, libeccodes-data, r-cran-haven, r-base-core, python3-geopandas,
# libspreadsheet-writeexcel-perl, libole-storage-lite-perl, ...), or were
# written by Debian's ffmpeg, sox, ImageMagick, abc2midi, heif-enc, png2icns, cjb2, c44, djvm,
# wrestool and LibreOffice into /tmp/samples/gen and /tmp/samples/lo.
# Missing samples are skipped. Usage: defs/check/defsa.sh [BUILD_DIR]
B=${1:-build-defsa}
pass=0 fail=0 skip=0
while IFS='	' read -r want path; do
    [ -z "$want" ] && continue
    if [ ! -f "$path" ]; then skip=$((skip + 1)); continue; fi
    got=$("$B/bin/quarvex-id" -n 1 "$path" | sed -n '2s/^ *[0-9.]*% ([^)]*) \(.*\) \[[0-9]*\]$/\1/p')
    if [ "$got" = "$want" ]; then
        pass=$((pass + 1))
    else
        fail=$((fail + 1)); echo "FAIL $path: want '$want', got '$got'"
    fi
done <<'TABLE'
3D GameStudio model	/tmp/samples/x2/usr/share/assimp/models/MDL/MDL7 (3DGS A7)/Sphere_DiffPinkBlueSpec_Alpha90.mdl
3D GameStudio model	/tmp/samples/x2/usr/share/assimp/models/MDL/MDL7 (3DGS A7)/PhosphoricAcid_MDl7.mdl
3D Manufacturing Format	/tmp/samples/x2/usr/share/assimp/models/3MF/box.3mf
3D Studio mesh	/tmp/samples/x2/usr/share/assimp/models/3DS/RotatingCube.3DS
3D Studio mesh	/tmp/samples/x2/usr/share/assimp/models/3DS/cubes_with_alpha.3DS
3GPP multimedia (3gp4)	/tmp/samples/gen/out.3gp
3GPP2 multimedia	/tmp/samples/gen/out.3g2
AAC audio (ADTS, MPEG-4, LC, 44.1 kHz)	/tmp/samples/gen/out_adts.aac
AAC audio (ADTS, MPEG-4, LC, 44.1 kHz)	/tmp/samples/gen/out.aac
AHX module (version 2)	/tmp/samples/x2/usr/share/doc/hivelytracker/examples/Songs/karma.ahx
AV1 Image File	/tmp/samples/gen/out.avif
Analyze 7.5 image header (big-endian)	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/analyze.hdr
Animated Portable Network Graphics	/tmp/samples/gen/out.apng
Apache Parquet	/tmp/samples/x/usr/lib/python3/dist-packages/pandas/tests/io/data/parquet/simple.parquet
Audio Interchange File Format	/tmp/samples/gen/out.aiff
Audio Video Interleave	/tmp/samples/gen/out.avi
Autodesk 3ds Max scene	/tmp/samples/x2/usr/share/assimp/models/SourceFiles/CameraRollAnimWithChildObject.max
Autodesk 3ds Max scene	/tmp/samples/x2/usr/share/assimp/models/SourceFiles/TargetCameraAnim.max
Autodesk FBX model (binary)	/tmp/samples/x2/usr/share/assimp/models/FBX/boxWithCompressedCTypeArray.FBX
Autodesk FBX model (binary)	/tmp/samples/x2/usr/share/assimp/models/FBX/boxWithUncompressedCTypeArray.FBX
Blender scene	/tmp/samples/x2/usr/share/assimp/models/BLEND/HUMAN.blend
Blender scene	/tmp/samples/x2/usr/share/assimp/models/BLEND/AreaLight_269.blend
Blender scene (gzip-compressed)	/tmp/samples/x2/usr/share/assimp/models/BLEND/MirroredCube_252.blend
Blender scene (gzip-compressed)	/tmp/samples/x2/usr/share/assimp/models/BLEND/TorusLightsCams_250_compressed.blend
Blitz3D model	/tmp/samples/x2/usr/share/assimp/models/B3D/WusonBlitz.b3d
Cineon image	/tmp/samples/gen/out_im.cin
Core Audio Format	/tmp/samples/gen/out.caf
Creative Voice audio	/tmp/samples/gen/out.voc
DICOM data set (no preamble, big-endian)	/tmp/samples/x/usr/lib/python3/dist-packages/pydicom/data/test_files/ExplVR_BigEndNoMeta.dcm
DICOM data set (no preamble, explicit VR)	/tmp/samples/x/usr/lib/python3/dist-packages/pydicom/data/test_files/ExplVR_LitEndNoMeta.dcm
DICOM data set (no preamble, implicit VR)	/tmp/samples/x/usr/lib/python3/dist-packages/pydicom/data/test_files/rtstruct.dcm
DICOM medical image	/tmp/samples/x/usr/lib/python3/dist-packages/pydicom/data/palettes/spring.dcm
DICOM medical image	/tmp/samples/x/usr/lib/python3/dist-packages/pydicom/data/palettes/fall.dcm
DTS audio	/tmp/samples/gen/out.dts
DTS audio	/tmp/samples/gen/out.dts2
Digital Picture Exchange image (little-endian)	/tmp/samples/gen/out.dpx
DirectDraw Surface	/tmp/samples/gen/out_im.dds
DirectX model (binary)	/tmp/samples/x2/usr/share/assimp/models/X/fromtruespace_bin32.x
DirectX model (binary)	/tmp/samples/x2/usr/share/assimp/models/X/test_cube_binary.x
DirectX model (compressed binary)	/tmp/samples/x2/usr/share/assimp/models/X/test_cube_compressed.x
Dolby Digital Plus audio (E-AC-3)	/tmp/samples/gen/out.eac3
Dolby Digital audio (AC-3)	/tmp/samples/gen/out.ac3
Embedded OpenType font	/tmp/samples/x/usr/share/fonts-font-awesome/fonts/fontawesome-webfont.eot
Flash Video	/tmp/samples/gen/out_fli.flv
Flash Video	/tmp/samples/gen/out.flv
Flexible Image Transport System	/tmp/samples/x/usr/lib/python3/dist-packages/astropy/nddata/tests/data/sip-wcs.fits
Flexible Image Transport System	/tmp/samples/x/usr/lib/python3/dist-packages/astropy/wcs/tests/data/irac_sip.hdr
GIMP animated brush	/tmp/samples/x/usr/share/gimp/2.0/brushes/Fun/Wilber.gih
GIMP animated brush	/tmp/samples/x/usr/share/gimp/2.0/brushes/Fun/GEGL-goat.gih
GIMP brush	/tmp/samples/x/usr/share/gimp/2.0/brushes/Fun/pepper.gbr
GIMP brush	/tmp/samples/x/usr/share/gimp/2.0/brushes/gimp-obsolete-files/pixel.gbr
GIMP pattern	/tmp/samples/x/usr/share/gimp/2.0/patterns/Fabric/burlap.pat
GIMP pattern	/tmp/samples/x/usr/share/gimp/2.0/patterns/Food/java.pat
GoatTracker 2 song	/tmp/samples/x2/usr/share/doc/goattracker/examples/dojo.sng
GoatTracker 2 song	/tmp/samples/x2/usr/share/doc/goattracker/examples/everlasting.sng
GoatTracker instrument	/tmp/samples/x2/usr/share/doc/goattracker/examples/sfx_arp1.ins
GoatTracker instrument	/tmp/samples/x2/usr/share/doc/goattracker/examples/sfx_expl.ins
Gravis Ultrasound patch	/tmp/samples/x/usr/share/midi/freepats/Tone_000/019_Church_Organ.pat
Gravis Ultrasound patch	/tmp/samples/x/usr/share/midi/freepats/Tone_000/057_Trombone.pat
H.264 video elementary stream	/tmp/samples/gen/out.h264
Half-Life model sequence group	/tmp/samples/x2/usr/share/assimp/models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups04.mdl
Half-Life model sequence group	/tmp/samples/x2/usr/share/assimp/models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups06.mdl
Hierarchical Data Format 5	/tmp/samples/x/usr/lib/python3/dist-packages/astropy/io/misc/tests/data/old_meta_example.hdf5
Hierarchical Data Format 5	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/minc2-no-att.mnc
HivelyTracker / AHX instrument	/tmp/samples/x2/usr/share/hivelytracker/Instruments/as_plink.ins
HivelyTracker / AHX instrument	/tmp/samples/x2/usr/share/hivelytracker/Instruments/myfbass.ins
HivelyTracker module	/tmp/samples/x2/usr/share/doc/hivelytracker/examples/Songs/moderate_sellotaping.hvl
HivelyTracker module	/tmp/samples/x2/usr/share/doc/hivelytracker/examples/Songs/waiting_for_a_message.hvl
IDL save file	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/tests/data/scalar_float32.sav
IDL save file	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/tests/data/scalar_heap_pointer.sav
IFF Interleaved Bitmap	/tmp/samples/gen/out_im.ilbm
IVF video (VP8)	/tmp/samples/gen/out.ivf
ImageMagick image file	/tmp/samples/gen/out_im.miff
Inter-Quake model	/tmp/samples/x2/usr/share/assimp/models/IQM/mrfixit.iqm
JPEG 2000 image	/tmp/samples/gen/out.jp2
JPEG 2000 image	/tmp/samples/gen/out.j2k
JPEG Network Graphics	/tmp/samples/gen/out_im.jng
JPEG XL image (codestream)	/tmp/samples/gen/out.jxl
Kodak Photo CD image pack	/tmp/samples/gen/out_im.pcd
LightWave object	/tmp/samples/x2/usr/share/assimp/models/LWO/LWO2/transparency.lwo
LightWave object	/tmp/samples/x2/usr/share/assimp/models/LWO/LWO2/hierarchy_smoothed.lwo
LightWave object (version 1)	/tmp/samples/x2/usr/share/assimp/models/LWO/LWOB/sphere_with_mat_gloss_50pc.lwo
LightWave object (version 1)	/tmp/samples/x2/usr/share/assimp/models/LWO/LWOB/MappingModes/bluewithcylindrictexz.lwo
MATLAB 5 MAT-file	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/matlab/tests/data/teststring_7.1_GLNX86.mat
MATLAB 5 MAT-file	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/matlab/tests/data/testonechar_7.1_GLNX86.mat
MATLAB 5 MAT-file (Octave)	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/matlab/tests/data/one_by_zero_char.mat
MATLAB 7.3 MAT-file (HDF5)	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/matlab/tests/data/testhdf5_7.4_GLNX86.mat
MPEG program stream (MPEG-1)	/tmp/samples/gen/out.mpg
MPEG transport stream	/tmp/samples/gen/out.ts
MPEG transport stream (BDAV, 192-byte packets)	/tmp/samples/gen/out.m2ts
MPEG video elementary stream	/tmp/samples/gen/out.m2v
MPEG-1 audio layer II	/tmp/samples/gen/out.mp2
MPEG-4 audio	/tmp/samples/gen/out.m4a
MPEG-4 video (iTunes)	/tmp/samples/gen/out.m4v
MPEG-4 video elementary stream	/tmp/samples/gen/out.m4vraw
Macintosh PICT image (version 2)	/tmp/samples/gen/out_im.pict
Material Exchange Format	/tmp/samples/gen/out.mxf
Matroska audio	/tmp/samples/gen/out.mka
Microsoft Excel workbook	/tmp/samples/x2/usr/share/doc/libspreadsheet-writeexcel-perl/examples/external_charts/Chart2.xls
Microsoft Excel workbook	/tmp/samples/x2/usr/share/doc/libspreadsheet-writeexcel-perl/examples/external_charts/Chart4.xls
Microsoft Word document	/tmp/samples/lo/t.dot
Microsoft Word document	/tmp/samples/lo/t.doc
MilkShape 3D model	/tmp/samples/x2/usr/share/assimp/models/MS3D/Wuson.ms3d
MilkShape 3D model	/tmp/samples/x2/usr/share/assimp/models/MS3D/jeep1.ms3d
Model 3D (binary)	/tmp/samples/x2/usr/share/assimp/models/M3D/WusonBlitz0.m3d
Model 3D (binary)	/tmp/samples/x2/usr/share/assimp/models/M3D/WusonBlitz1.m3d
Modo object	/tmp/samples/x2/usr/share/assimp/models/LWO/LXOB_Modo/CrazyEngine.lxo
Modo object	/tmp/samples/x2/usr/share/assimp/models/LWO/LXOB_Modo/sphereWithVertMap.lxo
Multiple-image Network Graphics	/tmp/samples/gen/out_im.mng
NIfTI-1 neuro-image (single file)	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/reoriented_anat_moved.nii
NIfTI-1 neuro-image (single file)	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/resampled_anat_moved.nii
NIfTI-1 neuro-image header	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/nifti1.hdr
NIfTI-2 neuro-image (single file)	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/row_major.dconn.nii
NIfTI-2 neuro-image header	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/nifti2.hdr
NUT multimedia container	/tmp/samples/gen/out.nut
NumPy array	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/interpolate/tests/data/estimate_gradients_hang.npy
NumPy array	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/stats/tests/data/levy_stable/stable-loc-scale-sample-data.npy
NumPy array archive	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/linalg/tests/data/carex_6_data.npz
NumPy array archive	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/linalg/tests/data/carex_18_data.npz
NumPy compressed array archive	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/interpolate/tests/data/bug-1310.npz
NumPy compressed array archive	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/interpolate/tests/data/gcvspl.npz
Ogg FLAC audio	/tmp/samples/gen/out_flac.oga
Ogg Opus audio	/tmp/samples/gen/out.opus
Ogg Speex audio	/tmp/samples/gen/out.spx
Ogg Theora video	/tmp/samples/gen/out.ogv
Ogg Theora video	/tmp/samples/gen/out_theora_only.ogv
Ogg Vorbis audio	/tmp/samples/x/usr/share/lmms/samples/effects/start01.ogg
Ogg Vorbis audio	/tmp/samples/x/usr/share/lmms/samples/effects/explode01.ogg
OpenDocument spreadsheet template	/tmp/samples/lo/s.ots
OpenDocument text template	/tmp/samples/lo/t.otp
OpenDocument text template	/tmp/samples/lo/t.ott
OpenEXR image	/tmp/samples/gen/out.exr
Photoshop image	/tmp/samples/gen/out_im.psd
Photoshop large document	/tmp/samples/gen/out_im.psb
Polygon File Format model (binary, little-endian)	/tmp/samples/x2/usr/share/assimp/models/PLY/cube_binary.ply
Polygon File Format model (binary, little-endian)	/tmp/samples/x2/usr/share/assimp/models/PLY/pond.0.ply
Portable Arbitrary Map	/tmp/samples/gen/out.pam
Portable Bitmap (binary)	/tmp/samples/x/usr/share/emacs/28.2/etc/images/saveas.pbm
Portable Bitmap (binary)	/tmp/samples/x/usr/share/emacs/28.2/etc/images/delete.pbm
Portable Float Map (colour)	/tmp/samples/gen/out.pfm
Portable Greymap (binary)	/tmp/samples/x/usr/share/gimp/2.0/gimpressionist/Paper/marble2.pgm
Portable Greymap (binary)	/tmp/samples/x/usr/share/gimp/2.0/gimpressionist/Paper/bricks2.pgm
Portable Pixmap (binary)	/tmp/samples/x/usr/share/gimp/2.0/gimpressionist/Brushes/paper04.pgm
Portable Pixmap (binary)	/tmp/samples/x/usr/share/gimp/2.0/gimpressionist/Brushes/heart.ppm
PostScript Type 1 font (binary PFB)	/tmp/samples/x/usr/share/texlive/texmf-dist/fonts/type1/public/rsfs/rsfs5.pfb
PostScript Type 1 font (binary PFB)	/tmp/samples/x/usr/share/texlive/texmf-dist/fonts/type1/public/rsfs/rsfs10.pfb
PostScript printer font metrics (Windows)	/tmp/samples/x/usr/share/texlive/texmf-dist/fonts/type1/public/rsfs/rsfs5.pfm
PostScript printer font metrics (Windows)	/tmp/samples/x/usr/share/texlive/texmf-dist/fonts/type1/public/rsfs/rsfs10.pfm
Quake II model	/tmp/samples/x2/usr/share/assimp/models/MD2/faerie.md2
Quake II model	/tmp/samples/x2/usr/share/assimp/models/MD2/sydney.md2
Quite OK Image	/tmp/samples/gen/out.qoi
RF64 audio	/tmp/samples/gen/out_rf64.wav
Radiance RGBE image	/tmp/samples/gen/out_im.hdr
RealMedia	/tmp/samples/gen/out.ra
RealMedia	/tmp/samples/gen/out.rm
Silicon Graphics image (RLE)	/tmp/samples/gen/out.sgi
Sony Wave64 audio	/tmp/samples/gen/out.w64
Standard MIDI file	/tmp/samples/gen/out.mid
Stereolithography model (binary)	/tmp/samples/x2/usr/share/assimp/models/STL/3DSMaxExport.STL
Stereolithography model (binary, blank attributes)	/tmp/samples/x2/usr/share/assimp/models/STL/Wuson.stl
Sun Raster image	/tmp/samples/gen/out.ras
Sun Raster image	/tmp/samples/gen/out_im.sun
Sun/NeXT audio	/tmp/samples/gen/out.au
True Audio	/tmp/samples/gen/out.tta
TrueType font collection	/tmp/samples/x/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
Truevision Targa image (RLE true colour, 24-bit)	/tmp/samples/gen/out.tga
Truevision Targa image (true colour, 32-bit)	/tmp/samples/x2/usr/share/assimp/models/SMD/holygrail.tga
Truevision Targa image (true colour, 24-bit)	/tmp/samples/x2/usr/share/assimp/models/Collada/duckCM.tga
Half-Life model	/tmp/samples/x2/usr/share/assimp/models/MDL/MDL (HL1)/man.mdl
Half-Life model	/tmp/samples/x2/usr/share/assimp/models/MDL/MDL (HL1)/duplicate_bodyparts.mdl
WavPack audio	/tmp/samples/gen/out.wv
Waveform audio (big-endian RIFX)	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/tests/data/test-44100Hz-2ch-32bit-float-be.wav
Waveform audio (big-endian RIFX)	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/tests/data/test-8000Hz-be-3ch-5S-24bit.wav
Windows Animated Cursor	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/tests/data/Transparent Busy.ani
Windows Media Audio	/tmp/samples/gen/out.wma
Windows Media Video	/tmp/samples/gen/out.asf
Windows Media Video	/tmp/samples/gen/out.wmv
Windows font resource library	/tmp/samples/x/usr/share/wine/fonts/vgafix.fon
Windows font resource library	/tmp/samples/x/usr/share/wine/fonts/sseriffr.fon
X Window Dump image	/tmp/samples/gen/out.xwd
X11 Portable Compiled Font (gzip-compressed)	/tmp/samples/x/usr/share/fonts/X11/misc/8x13B-ISO8859-14.pcf.gz
X11 Portable Compiled Font (gzip-compressed)	/tmp/samples/x/usr/share/fonts/X11/misc/7x14B-ISO8859-15.pcf.gz
YUV4MPEG2 raw video	/tmp/samples/gen/out.y4m
ZSoft PCX bitmap (version 5, 8 bpp)	/tmp/samples/gen/out.pcx
ZSoft multi-page PCX	/tmp/samples/gen/out_im.dcx
glTF binary model	/tmp/samples/x2/usr/share/assimp/models/glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb
glTF binary model	/tmp/samples/x2/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb
glTF binary model (version 1)	/tmp/samples/x2/usr/share/assimp/models/glTF/BoxTextured-glTF-Binary/BoxTextured.glb
netCDF classic data	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/tests/data/example_3_maskedvals.nc
netCDF classic data	/tmp/samples/x/usr/lib/python3/dist-packages/scipy/io/tests/data/example_1.nc
PC Screen Font version 1 (gzip-compressed)	/tmp/samples/x3/usr/share/consolefonts/Arabic-Fixed15.psf.gz
PC Screen Font version 1 (gzip-compressed)	/tmp/samples/x3/usr/share/consolefonts/Lat15-Fixed16.psf.gz
PC Screen Font version 1	/tmp/samples/gen/psf/Arabic-Fixed15.psf
NIfTI-1 neuro-image (gzip-compressed)	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/standard.nii.gz
NIfTI-2 neuro-image (gzip-compressed)	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/example_nifti2.nii.gz
FreeSurfer volume (gzip-compressed MGH)	/tmp/samples/x/usr/lib/python3/dist-packages/nibabel/tests/data/test.mgz
Enhanced Metafile Plus	/tmp/samples/lo/d.emf
Windows Metafile (placeable)	/tmp/samples/lo/d.wmf
OpenDocument drawing template	/tmp/samples/lo/d.otg
Apple Icon Image	/tmp/samples/gen/out.icns
High Efficiency Image File (HEIC)	/tmp/samples/gen/out.heic
AV1 Image File	/tmp/samples/gen/out2.avif
BambooTracker module	/tmp/samples/x4/usr/share/BambooTracker/demos/modules/Lotus.btm
BambooTracker instrument bank	/tmp/samples/x4/usr/share/BambooTracker/demos/instruments/Rerrah/FM.btb
Windows raw font resource (version 3)	/tmp/samples/gen/fnt/courer.fnt
Windows raw font resource (version 3)	/tmp/samples/gen/fnt/sseriffr.fnt
Amiga 8-bit sampled voice	/tmp/samples/gen/out_sox.8svx
Audio Interchange File Format (compressed)	/tmp/samples/gen/out_sox.aifc
Audio Visual Research sound	/tmp/samples/gen/out_sox.avr
MacroSystem MAUD audio	/tmp/samples/gen/out_sox.maud
IRCAM sound	/tmp/samples/gen/out_sox.sf
NIST SPHERE audio	/tmp/samples/gen/out_sox.sph
Psion alaw sound	/tmp/samples/gen/out_sox.wve
Digital Picture Exchange image	/tmp/samples/gen/out_im_be.dpx
Portable Bitmap (ASCII)	/tmp/samples/gen/out_im_ascii.pbm
Portable Greymap (ASCII)	/tmp/samples/gen/out_im_ascii.pgm
Portable Pixmap (ASCII)	/tmp/samples/gen/out_im_ascii.ppm
Silicon Graphics image (RLE)	/tmp/samples/gen/out_im.sgi
VIPS image	/tmp/samples/gen/out_im.v
ImageMagick pixel cache	/tmp/samples/gen/out_im.mpc
Khoros VIFF image	/tmp/samples/gen/out_im.viff
VICAR image	/tmp/samples/gen/out_im.vicar
Impulse Tracker module	/tmp/samples/x5/usr/share/games/pingus/data/music/sorcerer.it
Impulse Tracker module	/tmp/samples/x5/usr/share/games/pingus/data/music/pingus-5.it
Impulse Tracker module	/tmp/samples/x5/usr/share/games/pingus/data/music/rough_journey.it
Standard MIDI file	/tmp/samples/x5/usr/share/games/openttd/baseset/openmsx/flying_scotsman.mid
Standard MIDI file	/tmp/samples/x5/usr/share/games/openttd/baseset/openmsx/careless_perc_redfarn.mid
Scream Tracker 3 module	/tmp/samples/x5/usr/share/games/pingus/data/music/gd-giirm.s3m
ZynAddSubFX instrument	/tmp/samples/x/usr/share/zynaddsubfs/banks/Guitar/0004-Dist Guitar 4.xiz
X11 Portable Compiled Font	/tmp/samples/gen/plain.pcf
DjVu image (single page)	/tmp/samples/gen/out_bw.djvu
DjVu document (multi-page)	/tmp/samples/gen/out_multi.djvu
DjVu image (single page)	/tmp/samples/gen/out_photo.djvu
GRUB font	/tmp/samples/x6/usr/share/grub/unicode.pf2
ESRI shapefile index	/tmp/samples/x6/usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_cities/naturalearth_cities.shx
ESRI shapefile	/tmp/samples/x6/usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_cities/naturalearth_cities.shp
ESRI shapefile	/tmp/samples/x6/usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_lowres/naturalearth_lowres.shp
ESRI shapefile index	/tmp/samples/x6/usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_lowres/naturalearth_lowres.shx
SPSS system data	/tmp/samples/x6/usr/lib/R/site-library/haven/examples/iris.sav
Stata data (format 117+)	/tmp/samples/x6/usr/lib/R/site-library/haven/examples/iris.dta
SAS dataset	/tmp/samples/x6/usr/lib/R/site-library/haven/examples/iris.sas7bdat
R serialized data (gzip-compressed)	/tmp/samples/x6/usr/share/R/doc/NEWS.2.rds
GRIB edition 1 meteorological data	/tmp/samples/x6/usr/share/eccodes/ifs_samples/grib1_mlgrib2_ccsds/sh_sfc.tmpl
GRIB edition 2 meteorological data	/tmp/samples/x6/usr/share/eccodes/ifs_samples/grib1_mlgrib2_ccsds/sh_ml.tmpl
BUFR meteorological data	/tmp/samples/x6/usr/share/eccodes/samples/BUFR3.tmpl
WebM audio	/tmp/samples/gen/out.weba
TABLE
echo "$pass passed, $fail failed, $skip skipped"
[ "$fail" -eq 0 ]
