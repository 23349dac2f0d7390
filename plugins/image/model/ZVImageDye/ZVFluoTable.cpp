#include "ZVFluoTable_p.h"

const char ZVFluoTable::s_szNames[ZVFluoTable::kCount][ZVFluoTable::kNameBytes] = {
    "1 5 IAEDANS",
    "2',4',5',7'-Tetrabromosulfonefluorescein",
    "4-Dimethylaminophenylazophenyl",
    "4-Methylumbelliferone",
    "5-Carboxyfluorescein[5-FAM]",
    "5-Carboxynapthofluorescein",
    "5-Carboxytetramethylrhodamine[5-TAMRA]",
    "5-ROX[carboxy-X-rhodamine]",
    "5-TAMRA[5-Carboxytetramethylrhodamine]",
    "6-Aminoquinoline",
    "6-Carboxyrhodamine 6G",
    "6-JOE",
    "6-RC 6G",
    "7-ADD(7-amino-actinomycin D)",
    "7-amino-4-methylcoumarin",
    "7-Aminoactinomycin D(7-ADD)",
    "7-Hydroxy-4-methylcoumarin",
    "ACMA",
    "Acridine homodimer",
    "Acridine Orange",
    "Acridine Orange DNA",
    "Acridine Orange RNA",
    "Actinomycin D",
    "Alexa 350",
    "Alexa 405",
    "Alexa 430",
    "Alexa 488",
    "Alexa 500",
    "Alexa 514",
    "Alexa 532",
    "Alexa 546",
    "Alexa 555",
    "Alexa 560",
    "Alexa 568",
    "Alexa 594",
    "Alexa Fluor 610",
    "Alexa Fluor 633",
    "Alexa Fluor 635",
    "Alexa Fluor 647",
    "Alexa Fluor 660",
    "Alexa Fluor 680",
    "Alexa Fluor 700",
    "Alexa Fluor 750",
    "Allophycocyanin",
    "AMCA-X",
    "Aniline blue",
    "Anilinonaphthalene",
    "ANS",
    "ATTO-TAG CBQCA",
    "ATTO-TAG FQ",
    "Auramine O-Feulgen",
    "BCECF(high pH)",
    "BCECF(low pH)",
    "BFP",
    "BFP[Blue Fluorescent Protein]",
    "BFP-GFP-FRET",
    "Bimane",
    "Bimane(COOH)",
    "BOBO-1",
    "BODIPY 493^503",
    "BODIPY 499^508",
    "BODIPY 507^545",
    "BODIPY 530^550",
    "BODIPY 564^570",
    "BODIPY 576^589",
    "BODIPY 577^618",
    "BODIPY 581^591",
    "BODIPY 630^650-X",
    "BODIPY 650^655-X",
    "BODIPY FL",
    "BODIPY FL dye",
    "BODIPY R6G",
    "BODIPY TMR",
    "BODIPY TMR-X",
    "BODIPY TR",
    "BODIPY TR-X",
    "BO-PRO-1",
    "Brightfield",
    "BTC",
    "Calcein",
    "Calcein Blue",
    "Calcium Crimson",
    "Calcium Green",
    "Calcium Orange",
    "Calcofluor White",
    "Carboxy SNARF (high pH)",
    "Carboxy SNARF (low pH)",
    "Carboxy-X-rhodamine[5-ROX]",
    "Cascade Blue",
    "Cascade Yellow",
    "Cascade Yellow dye",
    "CCF2[GeneBLAzer]",
    "CFP[Cyan Fluorescent Protein]",
    "CFP-YFP FRET",
    "Chromomycin A3",
    "CI-NERF[low pH]",
    "C-phycocyanin",
    "CPM",
    "CTC Formazan",
    "Cy2",
    "Cy3",
    "Cy3.5",
    "Cy5",
    "Cy5.5",
    "Cy7",
    "Dansyl",
    "Dansyl cadaverine",
    "Dansylamine",
    "Dansylchloride",
    "DAPI",
    "Dapoxyl",
    "Di-4-ANEPPS",
    "Di-8-ANEPPS",
    "DiA",
    "DiA[4-Di-16-ASP]",
    "Dibromobimane",
    "DIC",
    "DiD(DiIC 18(5))",
    "DIDS",
    "Diehtylaminocoumarin",
    "Dihydroethidium",
    "DiI(DiIC 18(3))",
    "DiL(DiLC 18(3))",
    "Dimethylaminocoumarin",
    "DiO(DiOC 18(3))",
    "DiR(DiIC 18(7))",
    "DM-NERF[4.5-6.5 pH]",
    "DsRed[Red Fluorescent Protein]",
    "ELF 97 alcohol",
    "Eosin",
    "ER Tracker Blue-White DPX",
    "Erythrosin",
    "Ethidium Bromide",
    "Ethidium homodimer-1(EthD-1)",
    "Ethidium homodimer-2(EthD-2)",
    "Ethidium monoazide",
    "Europium[III]Chloride",
    "Fast Blue",
    "FITC",
    "Fluo-3",
    "Fluo-4",
    "Fluorescein",
    "jGold[high pH]",
    "Fluoro-Gold[low pH]",
    "Fluoro-Jade",
    "FluorX",
    "FluoZin-1",
    "FluoZin-2",
    "FluoZin-3",
    "FM 1-43",
    "FM 4-64",
    "Fura Red(high [Ca2+])",
    "Fura Red(low [Ca2+])",
    "Fura-2(high Ca++])",
    "Fura-2(low Ca++])",
    "FuraZin-1 Em375",
    "FuraZin-1 Em510",
    "GeneBLAzer[CCF2]",
    "GFP",
    "GFP Red Shifted[rsGFP]",
    "GFP Wild Type,non-UV excitation",
    "GFP Wild Type,UV excitation",
    "GFP[Green Fluorescent Protein]",
    "GFP-BFP FRET",
    "GFP-DsRed FRET",
    "HEX",
    "Hexidium iodide",
    "Hoescht 33258(bis-benzimide)",
    "Hoescht 33342",
    "Hoescht 34580",
    "Hydroxycoumarin(COOH)",
    "Hydroxycoumarin(SE)",
    "Hydroxystilbamidine",
    "Indo-1(high [Ca2+])",
    "Indo-1(low [Ca2+])",
    "Indodicarbocyanine",
    "Indotricarbocyanine",
    "IndoZin-1",
    "JC-1(aggregate)",
    "JC-1(monomer)",
    "JC-9(aggregate)",
    "JC-9(monomer)",
    "JOE",
    "JOJO-1",
    "JO-PRO-1",
    "LDS 751 DNA",
    "LDS 751 RNA",
    "Lissamine rhodamine B",
    "LOLO-1",
    "LO-PRO-1",
    "Lucifer Yellow",
    "Lucifer Yellow CH",
    "LysoSensor Blue DND-167",
    "LysoSensor Green DND-153",
    "LysoSensor Yellow_Blue(low pH)",
    "LysoSensor Green DND-189",
    "LysoSensor Yellow_Blue(high pH)",
    "LysoTracker Green",
    "LysoTracker Red",
    "LysoTracker Yellow",
    "Mag-Fura-2",
    "Mag-Indo-1",
    "Magnesium Green",
    "Marina Blue",
    "Methoxycoumarin",
    "Mithramycin",
    "MitoTracker Deep Red 633",
    "MitoTracker Green FM",
    "MitoTracker Orange CM-H2TMRos",
    "MitoTracker Orange CMTMRos",
    "MitoTracker Red 580",
    "MitoTracker Red CM-H2XRos",
    "MitoTracker Red CMXRos",
    "Monobromobimane",
    "Naphthalene",
    "Naphthofluorescein",
    "NBD",
    "NBD amines",
    "Neuro Trace 500_525 Nissl",
    "Newport Green DCF",
    "Newport Green PDX",
    "Nile red",
    "Nudear Yellow",
    "Oregon Green 488",
    "Oregon Green 488 BAPTA",
    "Oregon Green 500",
    "Oregon Green 514",
    "Pacific Blue",
    "PBF1",
    "Phase",
    "PKH26",
    "POPO-1",
    "POPO-3",
    "PO-PRO-1",
    "PO-PRO-3",
    "Propidium iodide(PI)",
    "PyMPO",
    "Pyrene",
    "Pyronine Y",
    "Qdots 525",
    "Qdots 565",
    "Qdots 585",
    "Qdots 605",
    "Qdots 655",
    "Qdots 705",
    "QSY 35",
    "QSY 7",
    "Quinacrine Mustard",
    "Red Fluorescent Protein[DsRED]",
    "Resorufin",
    "RH 414",
    "Rhod-2",
    "Rhodamine 110",
    "Rhodamine 123",
    "Rhodamine 6G",
    "Rhodamine B",
    "Rhodamine Green",
    "Rhodamine Phalloidin",
    "Rhodamine Red",
    "Rhodamine Rex-X",
    "RhodZin-1",
    "ROX dye",
    "R-phycocyanin",
    "R-phycocythrin",
    "R-phycocythrin[PE]",
    "SBFI",
    "SITS",
    "SNAFL-1[high pH]",
    "SNAFL-2",
    "SNARF-1[high pH]",
    "Sodium Green",
    "SpectrumAqua",
    "SpectrumGreen #1",
    "SpectrumGreen #2",
    "SpectrumOrange",
    "SpectrumRed",
    "Stilbene",
    "SYTO 11(green)",
    "SYTO 12(green)",
    "SYTO 13(green)",
    "SYTO 14(green)",
    "SYTO 15(green)",
    "SYTO 16(green)",
    "SYTO 17(red)",
    "SYTO 21(green)",
    "SYTO 23(green)",
    "SYTO 24(green)",
    "SYTO 25(green)",
    "SYTO 40(blue)",
    "SYTO 41(blue)",
    "SYTO 42(blue)",
    "SYTO 43(blue)",
    "SYTO 44(blue)",
    "SYTO 45(blue)",
    "SYTO 59(red)",
    "SYTO 60(red)",
    "SYTO 61(red)",
    "SYTO 62(red)",
    "SYTO 63(red)",
    "SYTO 64(red)",
    "SYTO 80(orange)",
    "SYTO 81(orange)",
    "SYTO 82(orange)",
    "SYTO 83(orange)",
    "SYTO 84(orange)",
    "SYTO 85(orange)",
    "SYTOX Blue",
    "SYTOX Green",
    "SYTOX Orange",
    "TET",
    "Tetramethylrhodamine",
    "Texas Red",
    "Texas Red-X",
    "Thiadicarbocyanine",
    "TO-PRO-1",
    "TO-PRO-3",
    "TO-PRO-5",
    "TOTO-1",
    "TOTO-3",
    "TRITC",
    "WW 781",
    "X-rhod-1",
    "X-rhodamine",
    "XRITC(X-rhodamine)",
    "YFP[Yellow Fluorescent Protein]",
    "YO-PRO-1",
    "YO-PRO-3",
    "YOYO-1",
    "YOYO-3",
};

// Excitation and emission in nm, then the display colour (red, green, blue) for the emission.
const tagZV_FLUO_TYPE ZVFluoTable::s_tRecords[ZVFluoTable::kCount] = {
    {336, 490, 0, 255, 255}, // 1 5 IAEDANS
    {528, 544, 166, 255, 0}, // 2',4',5',7'-Tetrabromosulfonefluorescein
    {453, 550, 192, 192, 192}, // 4-Dimethylaminophenylazophenyl
    {360, 450, 0, 51, 255}, // 4-Methylumbelliferone
    {492, 518, 42, 255, 0}, // 5-Carboxyfluorescein[5-FAM]
    {598, 668, 255, 0, 26}, // 5-Carboxynapthofluorescein
    {542, 568, 221, 255, 0}, // 5-Carboxytetramethylrhodamine[5-TAMRA]
    {578, 604, 255, 126, 0}, // 5-ROX[carboxy-X-rhodamine]
    {542, 568, 221, 255, 0}, // 5-TAMRA[5-Carboxytetramethylrhodamine]
    {346, 530, 183, 255, 0}, // 6-Aminoquinoline
    {525, 555, 206, 255, 0}, // 6-Carboxyrhodamine 6G
    {520, 548, 183, 255, 0}, // 6-JOE
    {525, 550, 159, 255, 0}, // 6-RC 6G
    {546, 647, 255, 0, 3}, // 7-ADD(7-amino-actinomycin D)
    {351, 430, 0, 6, 255}, // 7-amino-4-methylcoumarin
    {546, 647, 255, 0, 3}, // 7-Aminoactinomycin D(7-ADD)
    {360, 455, 0, 76, 255}, // 7-Hydroxy-4-methylcoumarin
    {412, 471, 0, 255, 255}, // ACMA
    {431, 498, 0, 255, 153}, // Acridine homodimer
    {500, 526, 85, 255, 0}, // Acridine Orange
    {502, 526, 85, 255, 0}, // Acridine Orange DNA
    {460, 650, 255, 0, 6}, // Acridine Orange RNA
    {442, 550, 0, 0, 0}, // Actinomycin D
    {346, 442, 0, 10, 255}, // Alexa 350
    {401, 421, 61, 0, 255}, // Alexa 405
    {434, 541, 153, 255, 0}, // Alexa 430
    {495, 519, 48, 255, 0}, // Alexa 488
    {502, 525, 80, 255, 0}, // Alexa 500
    {517, 542, 147, 255, 0}, // Alexa 514
    {531, 554, 187, 255, 0}, // Alexa 532
    {556, 573, 237, 255, 0}, // Alexa 546
    {555, 565, 221, 255, 0}, // Alexa 555
    {560, 575, 255, 241, 0}, // Alexa 560
    {578, 603, 255, 120, 0}, // Alexa 568
    {590, 617, 255, 73, 0}, // Alexa 594
    {612, 628, 255, 40, 0}, // Alexa Fluor 610
    {632, 647, 255, 0, 0}, // Alexa Fluor 633
    {633, 647, 255, 0, 0}, // Alexa Fluor 635
    {650, 668, 255, 0, 26}, // Alexa Fluor 647
    {663, 690, 255, 0, 57}, // Alexa Fluor 660
    {679, 702, 255, 0, 74}, // Alexa Fluor 680
    {702, 723, 255, 0, 103}, // Alexa Fluor 700
    {749, 775, 255, 0, 177}, // Alexa Fluor 750
    {650, 660, 255, 0, 14}, // Allophycocyanin
    {353, 442, 0, 10, 255}, // AMCA-X
    {370, 509, 0, 255, 13}, // Aniline blue
    {360, 462, 0, 111, 255}, // Anilinonaphthalene
    {372, 480, 0, 204, 255}, // ANS
    {465, 560, 220, 255, 0}, // ATTO-TAG CBQCA
    {486, 591, 255, 166, 0}, // ATTO-TAG FQ
    {460, 550, 191, 255, 0}, // Auramine O-Feulgen
    {503, 528, 96, 255, 0}, // BCECF(high pH)
    {482, 520, 53, 255, 0}, // BCECF(low pH)
    {380, 445, 0, 25, 255}, // BFP
    {380, 445, 0, 25, 255}, // BFP[Blue Fluorescent Protein]
    {380, 510, 0, 255, 51}, // BFP-GFP-FRET
    {398, 490, 0, 83, 255}, // Bimane
    {375, 458, 0, 91, 255}, // Bimane(COOH)
    {462, 481, 0, 209, 255}, // BOBO-1
    {493, 503, 0, 255, 89}, // BODIPY 493^503
    {499, 508, 0, 255, 25}, // BODIPY 499^508
    {507, 545, 170, 255, 0}, // BODIPY 507^545
    {530, 550, 191, 255, 0}, // BODIPY 530^550
    {564, 570, 223, 255, 0}, // BODIPY 564^570
    {576, 589, 255, 175, 0}, // BODIPY 576^589
    {577, 618, 255, 70, 0}, // BODIPY 577^618
    {581, 591, 255, 166, 0}, // BODIPY 581^591
    {630, 650, 255, 10, 0}, // BODIPY 630^650-X
    {646, 660, 255, 0, 14}, // BODIPY 650^655-X
    {505, 513, 16, 255, 0}, // BODIPY FL
    {505, 513, 16, 255, 0}, // BODIPY FL dye
    {528, 547, 178, 255, 0}, // BODIPY R6G
    {542, 574, 221, 255, 0}, // BODIPY TMR
    {544, 570, 249, 255, 0}, // BODIPY TMR-X
    {589, 617, 255, 73, 0}, // BODIPY TR
    {588, 616, 255, 76, 0}, // BODIPY TR-X
    {462, 481, 0, 209, 255}, // BO-PRO-1
    {550, 550, 255, 255, 255}, // Brightfield
    {464, 533, 101, 255, 0}, // BTC
    {494, 517, 37, 255, 0}, // Calcein
    {373, 440, 78, 0, 255}, // Calcein Blue
    {590, 615, 255, 79, 0}, // Calcium Crimson
    {506, 531, 110, 255, 0}, // Calcium Green
    {549, 576, 250, 255, 0}, // Calcium Orange
    {350, 440, 0, 0, 255}, // Calcofluor White
    {576, 635, 255, 23, 0}, // Carboxy SNARF (high pH)
    {548, 587, 255, 184, 0}, // Carboxy SNARF (low pH)
    {578, 604, 255, 126, 0}, // Carboxy-X-rhodamine[5-ROX]
    {401, 419, 67, 0, 255}, // Cascade Blue
    {409, 558, 214, 255, 0}, // Cascade Yellow
    {409, 558, 214, 255, 0}, // Cascade Yellow dye
    {409, 447, 0, 35, 255}, // CCF2[GeneBLAzer]
    {433, 475, 0, 178, 255}, // CFP[Cyan Fluorescent Protein]
    {433, 527, 90, 255, 0}, // CFP-YFP FRET
    {445, 575, 0, 145, 255}, // Chromomycin A3
    {504, 540, 149, 255, 0}, // CI-NERF[low pH]
    {620, 647, 255, 0, 5}, // C-phycocyanin
    {384, 469, 0, 147, 255}, // CPM
    {480, 630, 255, 34, 0}, // CTC Formazan
    {489, 506, 0, 255, 51}, // Cy2
    {550, 570, 249, 255, 0}, // Cy3
    {581, 596, 255, 147, 0}, // Cy3.5
    {649, 670, 255, 0, 28}, // Cy5
    {675, 694, 255, 0, 62}, // Cy5.5
    {743, 767, 255, 0, 166}, // Cy7
    {340, 578, 255, 227, 0}, // Dansyl
    {335, 518, 42, 255, 0}, // Dansyl cadaverine
    {337, 517, 37, 255, 0}, // Dansylamine
    {372, 470, 0, 152, 255}, // Dansylchloride
    {358, 461, 0, 107, 255}, // DAPI
    {37, 572, 225, 255, 0}, // Dapoxyl
    {496, 705, 255, 0, 78}, // Di-4-ANEPPS
    {488, 605, 255, 113, 0}, // Di-8-ANEPPS
    {456, 591, 255, 166, 0}, // DiA
    {456, 591, 255, 166, 0}, // DiA[4-Di-16-ASP]
    {394, 490, 0, 255, 255}, // Dibromobimane
    {550, 550, 255, 255, 255}, // DIC
    {644, 665, 255, 0, 21}, // DiD(DiIC 18(5))
    {341, 415, 255, 82, 0}, // DIDS
    {375, 468, 0, 142, 255}, // Diehtylaminocoumarin
    {518, 605, 255, 113, 0}, // Dihydroethidium
    {549, 565, 255, 0, 7}, // DiI(DiIC 18(3))
    {549, 565, 255, 0, 7}, // DiL(DiLC 18(3))
    {376, 468, 0, 142, 255}, // Dimethylaminocoumarin
    {484, 501, 0, 255, 115}, // DiO(DiOC 18(3))
    {748, 780, 255, 0, 184}, // DiR(DiIC 18(7))
    {497, 540, 125, 255, 0}, // DM-NERF[4.5-6.5 pH]
    {558, 583, 255, 203, 0}, // DsRed[Red Fluorescent Protein]
    {345, 530, 106, 255, 0}, // ELF 97 alcohol
    {524, 544, 166, 255, 0}, // Eosin
    {374, 430, 32, 0, 255}, // ER Tracker Blue-White DPX
    {529, 554, 203, 255, 0}, // Erythrosin
    {518, 605, 255, 113, 0}, // Ethidium Bromide
    {528, 617, 255, 73, 0}, // Ethidium homodimer-1(EthD-1)
    {535, 624, 255, 52, 0}, // Ethidium homodimer-2(EthD-2)
    {464, 625, 255, 49, 0}, // Ethidium monoazide
    {340, 613, 255, 85, 0}, // Europium[III]Chloride
    {360, 440, 0, 0, 255}, // Fast Blue
    {494, 518, 42, 255, 0}, // FITC
    {506, 526, 85, 255, 0}, // Fluo-3
    {494, 516, 32, 255, 0}, // Fluo-4
    {494, 518, 42, 255, 0}, // Fluorescein
    {361, 536, 132, 255, 0}, // jGold[high pH]
    {323, 408, 102, 0, 255}, // Fluoro-Gold[low pH]
    {425, 510, 0, 255, 0}, // Fluoro-Jade
    {494, 520, 53, 255, 0}, // FluorX
    {495, 515, 27, 255, 0}, // FluoZin-1
    {495, 526, 85, 255, 0}, // FluoZin-2
    {494, 516, 32, 255, 0}, // FluoZin-3
    {479, 598, 255, 139, 0}, // FM 1-43
    {506, 750, 255, 0, 142}, // FM 4-64
    {436, 637, 255, 18, 0}, // Fura Red(high [Ca2+])
    {472, 657, 255, 0, 10}, // Fura Red(low [Ca2+])
    {335, 505, 0, 255, 64}, // Fura-2(high Ca++])
    {363, 512, 11, 255, 0}, // Fura-2(low Ca++])
    {325, 375, 255, 0, 239}, // FuraZin-1 Em375
    {378, 510, 0, 255, 0}, // FuraZin-1 Em510
    {409, 447, 0, 35, 255}, // GeneBLAzer[CCF2]
    {470, 508, 0, 255, 25}, // GFP
    {498, 516, 32, 255, 0}, // GFP Red Shifted[rsGFP]
    {475, 509, 0, 255, 13}, // GFP Wild Type,non-UV excitation
    {395, 509, 0, 255, 13}, // GFP Wild Type,UV excitation
    {488, 507, 0, 255, 38}, // GFP[Green Fluorescent Protein]
    {380, 510, 0, 255, 51}, // GFP-BFP FRET
    {488, 583, 255, 203, 0}, // GFP-DsRed FRET
    {535, 556, 209, 255, 0}, // HEX
    {518, 600, 255, 132, 0}, // Hexidium iodide
    {352, 461, 0, 106, 255}, // Hoescht 33258(bis-benzimide)
    {350, 461, 0, 106, 255}, // Hoescht 33342
    {392, 440, 0, 0, 255}, // Hoescht 34580
    {386, 448, 0, 13, 255}, // Hydroxycoumarin(COOH)
    {386, 448, 0, 13, 255}, // Hydroxycoumarin(SE)
    {385, 536, 192, 192, 192}, // Hydroxystilbamidine
    {330, 401, 124, 0, 255}, // Indo-1(high [Ca2+])
    {346, 475, 0, 178, 255}, // Indo-1(low [Ca2+])
    {665, 644, 255, 3, 0}, // Indodicarbocyanine
    {743, 767, 255, 0, 166}, // Indotricarbocyanine
    {350, 480, 0, 204, 255}, // IndoZin-1
    {585, 590, 255, 157, 0}, // JC-1(aggregate)
    {514, 529, 101, 255, 0}, // JC-1(monomer)
    {522, 635, 255, 23, 0}, // JC-9(aggregate)
    {522, 535, 128, 255, 0}, // JC-9(monomer)
    {520, 548, 183, 255, 0}, // JOE
    {529, 545, 170, 255, 0}, // JOJO-1
    {530, 546, 174, 255, 0}, // JO-PRO-1
    {543, 712, 255, 0, 88}, // LDS 751 DNA
    {590, 607, 255, 105, 0}, // LDS 751 RNA
    {570, 590, 255, 170, 0}, // Lissamine rhodamine B
    {565, 579, 252, 255, 0}, // LOLO-1
    {567, 580, 255, 217, 0}, // LO-PRO-1
    {428, 540, 149, 255, 0}, // Lucifer Yellow
    {428, 540, 149, 255, 0}, // Lucifer Yellow CH
    {373, 425, 48, 0, 255}, // LysoSensor Blue DND-167
    {442, 505, 0, 255, 89}, // LysoSensor Green DND-153
    {384, 540, 149, 255, 0}, // LysoSensor Yellow_Blue(low pH)
    {443, 505, 0, 255, 64}, // LysoSensor Green DND-189
    {329, 440, 0, 0, 255}, // LysoSensor Yellow_Blue(high pH)
    {504, 511, 5, 255, 0}, // LysoTracker Green
    {577, 590, 255, 170, 0}, // LysoTracker Red
    {465, 535, 184, 255, 0}, // LysoTracker Yellow
    {369, 511, 0, 255, 204}, // Mag-Fura-2
    {349, 480, 87, 0, 255}, // Mag-Indo-1
    {506, 531, 110, 255, 0}, // Magnesium Green
    {365, 460, 0, 101, 255}, // Marina Blue
    {358, 410, 96, 0, 255}, // Methoxycoumarin
    {445, 575, 118, 255, 0}, // Mithramycin
    {644, 665, 255, 0, 21}, // MitoTracker Deep Red 633
    {490, 516, 32, 255, 0}, // MitoTracker Green FM
    {551, 576, 255, 236, 0}, // MitoTracker Orange CM-H2TMRos
    {554, 576, 255, 236, 0}, // MitoTracker Orange CMTMRos
    {581, 644, 255, 2, 0}, // MitoTracker Red 580
    {579, 599, 255, 180, 0}, // MitoTracker Red CM-H2XRos
    {578, 599, 55, 180, 0}, // MitoTracker Red CMXRos
    {394, 490, 0, 255, 255}, // Monobromobimane
    {275, 335, 255, 0, 238}, // Naphthalene
    {605, 675, 255, 0, 35}, // Naphthofluorescein
    {465, 535, 128, 255, 0}, // NBD
    {465, 535, 128, 255, 0}, // NBD amines
    {497, 524, 74, 255, 0}, // Neuro Trace 500_525 Nissl
    {505, 535, 128, 255, 0}, // Newport Green DCF
    {506, 535, 128, 255, 0}, // Newport Green PDX
    {552, 636, 255, 20, 0}, // Nile red
    {355, 495, 255, 203, 0}, // Nudear Yellow
    {496, 524, 74, 255, 0}, // Oregon Green 488
    {494, 523, 69, 255, 0}, // Oregon Green 488 BAPTA
    {503, 522, 64, 255, 0}, // Oregon Green 500
    {511, 530, 106, 255, 0}, // Oregon Green 514
    {410, 455, 0, 76, 255}, // Pacific Blue
    {340, 500, 0, 255, 89}, // PBF1
    {550, 550, 255, 255, 255}, // Phase
    {551, 567, 241, 255, 0}, // PKH26
    {434, 456, 0, 81, 255}, // POPO-1
    {534, 572, 255, 255, 0}, // POPO-3
    {435, 455, 0, 76, 255}, // PO-PRO-1
    {539, 567, 241, 255, 0}, // PO-PRO-3
    {535, 617, 255, 73, 0}, // Propidium iodide(PI)
    {415, 570, 249, 255, 0}, // PyMPO
    {340, 376, 255, 0, 244}, // Pyrene
    {548, 565, 235, 255, 0}, // Pyronine Y
    {405, 525, 80, 255, 0}, // Qdots 525
    {405, 565, 235, 255, 0}, // Qdots 565
    {405, 585, 255, 194, 0}, // Qdots 585
    {405, 605, 255, 113, 0}, // Qdots 605
    {405, 655, 255, 0, 7}, // Qdots 655
    {405, 705, 255, 0, 78}, // Qdots 705
    {475, 550, 192, 192, 192}, // QSY 35
    {560, 550, 192, 192, 192}, // QSY 7
    {423, 503, 0, 255, 89}, // Quinacrine Mustard
    {558, 583, 255, 203, 0}, // Red Fluorescent Protein[DsRED]
    {571, 585, 255, 194, 0}, // Resorufin
    {532, 716, 255, 0, 94}, // RH 414
    {552, 581, 251, 255, 0}, // Rhod-2
    {496, 520, 53, 255, 0}, // Rhodamine 110
    {507, 529, 101, 255, 0}, // Rhodamine 123
    {525, 555, 206, 255, 0}, // Rhodamine 6G
    {543, 565, 235, 255, 0}, // Rhodamine B
    {502, 527, 90, 255, 0}, // Rhodamine Green
    {542, 565, 235, 255, 0}, // Rhodamine Phalloidin
    {570, 590, 255, 170, 0}, // Rhodamine Red
    {570, 590, 255, 170, 0}, // Rhodamine Rex-X
    {551, 576, 255, 236, 0}, // RhodZin-1
    {575, 602, 255, 124, 0}, // ROX dye
    {618, 642, 255, 7, 0}, // R-phycocyanin
    {565, 578, 255, 227, 0}, // R-phycocythrin
    {565, 578, 255, 227, 0}, // R-phycocythrin[PE]
    {340, 505, 0, 255, 64}, // SBFI
    {336, 436, 13, 0, 255}, // SITS
    {539, 616, 255, 76, 0}, // SNAFL-1[high pH]
    {514, 546, 174, 255, 0}, // SNAFL-2
    {575, 640, 255, 11, 0}, // SNARF-1[high pH]
    {506, 532, 115, 255, 0}, // Sodium Green
    {433, 480, 0, 204, 255}, // SpectrumAqua
    {497, 424, 51, 255, 0}, // SpectrumGreen #1
    {509, 538, 140, 255, 0}, // SpectrumGreen #2
    {559, 588, 255, 179, 0}, // SpectrumOrange
    {587, 612, 255, 88, 0}, // SpectrumRed
    {335, 440, 0, 0, 255}, // Stilbene
    {508, 527, 90, 255, 0}, // SYTO 11(green)
    {500, 522, 64, 255, 0}, // SYTO 12(green)
    {488, 509, 0, 255, 13}, // SYTO 13(green)
    {517, 549, 187, 255, 0}, // SYTO 14(green)
    {516, 546, 174, 255, 0}, // SYTO 15(green)
    {488, 518, 42, 255, 0}, // SYTO 16(green)
    {621, 634, 255, 25, 0}, // SYTO 17(red)
    {494, 517, 37, 255, 0}, // SYTO 21(green)
    {499, 520, 53, 255, 0}, // SYTO 23(green)
    {490, 515, 27, 255, 0}, // SYTO 24(green)
    {521, 556, 209, 255, 0}, // SYTO 25(green)
    {420, 441, 0, 63, 255}, // SYTO 40(blue)
    {430, 454, 0, 71, 255}, // SYTO 41(blue)
    {433, 460, 0, 101, 255}, // SYTO 42(blue)
    {436, 467, 0, 137, 255}, // SYTO 43(blue)
    {446, 471, 0, 158, 255}, // SYTO 44(blue)
    {452, 484, 0, 224, 255}, // SYTO 45(blue)
    {622, 645, 255, 0, 0}, // SYTO 59(red)
    {652, 678, 255, 0, 40}, // SYTO 60(red)
    {628, 645, 255, 0, 0}, // SYTO 61(red)
    {652, 676, 255, 0, 37}, // SYTO 62(red)
    {654, 675, 255, 0, 35}, // SYTO 63(red)
    {599, 619, 255, 67, 0}, // SYTO 64(red)
    {531, 545, 185, 255, 0}, // SYTO 80(orange)
    {530, 544, 166, 255, 0}, // SYTO 81(orange)
    {541, 560, 220, 255, 0}, // SYTO 82(orange)
    {543, 559, 217, 255, 0}, // SYTO 83(orange)
    {567, 582, 255, 208, 0}, // SYTO 84(orange)
    {567, 583, 255, 203, 0}, // SYTO 85(orange)
    {444, 480, 0, 204, 255}, // SYTOX Blue
    {504, 523, 69, 255, 0}, // SYTOX Green
    {547, 570, 249, 255, 0}, // SYTOX Orange
    {521, 536, 132, 255, 0}, // TET
    {555, 580, 255, 217, 0}, // Tetramethylrhodamine
    {595, 615, 255, 79, 0}, // Texas Red
    {595, 615, 255, 79, 0}, // Texas Red-X
    {651, 674, 255, 0, 34}, // Thiadicarbocyanine
    {515, 531, 110, 255, 0}, // TO-PRO-1
    {642, 661, 255, 0, 16}, // TO-PRO-3
    {747, 770, 255, 0, 170}, // TO-PRO-5
    {514, 533, 119, 255, 0}, // TOTO-1
    {642, 660, 255, 0, 14}, // TOTO-3
    {547, 572, 255, 255, 0}, // TRITC
    {605, 639, 255, 14, 0}, // WW 781
    {580, 602, 255, 124, 0}, // X-rhod-1
    {580, 605, 255, 113, 0}, // X-rhodamine
    {582, 601, 255, 128, 0}, // XRITC(X-rhodamine)
    {514, 527, 90, 255, 0}, // YFP[Yellow Fluorescent Protein]
    {491, 509, 0, 255, 13}, // YO-PRO-1
    {612, 631, 255, 32, 0}, // YO-PRO-3
    {491, 509, 0, 255, 13}, // YOYO-1
    {612, 631, 255, 32, 0}, // YOYO-3
};

const char ZVFluoTable::s_szHueList[ZVFluoTable::kHueCount][ZVFluoTable::kNameBytes] = {
    "7-ADD(7-amino-actinomycin D)",
    "Indodicarbocyanine",
    "R-phycocyanin",
    "BODIPY 630^650-X",
    "WW 781",
    "Fura Red(high [Ca2+])",
    "Carboxy SNARF (high pH)",
    "SYTO 17(red)",
    "YO-PRO-3",
    "CTC Formazan",
    "Alexa Fluor 610",
    "Ethidium monoazide",
    "Ethidium homodimer-2(EthD-2)",
    "Alexa 594",
    "Calcium Crimson",
    "DIDS",
    "Europium[III]Chloride",
    "SpectrumRed",
    "LDS 751 RNA",
    "Dihydroethidium",
    "Alexa 568",
    "5-ROX[carboxy-X-rhodamine]",
    "Hexidium iodide",
    "FM 1-43",
    "Cy3.5",
    "JC-1(aggregate)",
    "BODIPY 581^591",
    "ATTO-TAG FQ",
    "BODIPY 576^589",
    "SpectrumOrange",
    "Carboxy SNARF (low pH)",
    "GFP-DsRed FRET",
    "Nudear Yellow",
    "DsRed[Red Fluorescent Protein]",
    "POPO-3",
    "LOLO-1",
    "Rhod-2",
    "Calcium Orange",
    "BODIPY TMR-X",
    "Brightfield",
    "Alexa 546",
    "Dapoxyl",
    "BODIPY 564^570",
    "BODIPY TMR",
    "5-Carboxytetramethylrhodamine[5-TAMRA]",
    "Alexa 555",
    "ATTO-TAG CBQCA",
    "Cascade Yellow",
    "HEX",
    "6-Carboxyrhodamine 6G",
    "BODIPY 530^550",
    "Alexa 532",
    "SYTO 80(orange)",
    "LysoTracker Yellow",
    "6-Aminoquinoline",
    "JOE",
    "SNAFL-2",
    "BODIPY 507^545",
    "2',4',5',7'-Tetrabromosulfonefluorescein",
    "6-RC 6G",
    "Alexa 430",
    "Alexa 514",
    "SpectrumGreen #2",
    "DM-NERF[4.5-6.5 pH]",
    "Mithramycin",
    "Calcium Green",
    "Magnesium Green",
    "ELF 97 alcohol",
    "BTC",
    "BCECF(high pH)",
    "Acridine Orange",
    "Alexa 500",
    "Oregon Green 488",
    "SYTOX Green",
    "Oregon Green 500",
    "BCECF(low pH)",
    "Alexa 488",
    "5-Carboxyfluorescein[5-FAM]",
    "Calcein",
    "Fluo-4",
    "FluoZin-1",
    "BODIPY FL",
    "LysoTracker Green",
    "Fluoro-Jade",
    "Aniline blue",
    "BFP-GFP-FRET",
    "BODIPY 493^503",
    "LysoSensor Green DND-153",
    "PBF1",
    "Quinacrine Mustard",
    "DiO(DiOC 18(3))",
    "Acridine homodimer",
    "Mag-Fura-2",
    "Dibromobimane",
    "ACMA",
    "1 5 IAEDANS",
    "BOBO-1",
    "CFP[Cyan Fluorescent Protein]",
    "SYTO 44(blue)",
    "Dansylchloride",
    "CPM",
    "Chromomycin A3",
    "Dimethylaminocoumarin",
    "Anilinonaphthalene",
    "DAPI",
    "Marina Blue",
    "Bimane(COOH)",
    "Bimane",
    "7-Hydroxy-4-methylcoumarin",
    "SYTO 40(blue)",
    "4-Methylumbelliferone",
    "BFP",
    "Hydroxycoumarin(COOH)",
    "7-amino-4-methylcoumarin",
    "Calcofluor White",
    "SITS",
    "LysoSensor Blue DND-167",
    "Alexa 405",
    "Calcein Blue",
    "Mag-Indo-1",
    "Methoxycoumarin",
    "Fluoro-Gold[low pH]",
    "Indo-1(high [Ca2+])",
    "Pyrene",
    "FuraZin-1 Em375",
    "DiR(DiIC 18(7))",
    "Alexa Fluor 750",
    "TO-PRO-5",
    "Cy7",
    "Indotricarbocyanine",
    "FM 4-64",
    "Alexa Fluor 700",
    "LDS 751 DNA",
    "Qdots 705",
    "Alexa Fluor 680",
    "Cy5.5",
    "Alexa Fluor 660",
    "SYTO 60(red)",
    "Naphthofluorescein",
    "Thiadicarbocyanine",
    "5-Carboxynapthofluorescein",
    "DiD(DiIC 18(5))",
    "Allophycocyanin",
    "Fura Red(low [Ca2+])",
    "DiI(DiIC 18(3))",
    "Acridine Orange RNA",
    "C-phycocyanin",
    "FM 4-64",
};
