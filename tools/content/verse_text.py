"""Texts of the verse reader: its title list and the poems of verse package 1 (public domain).

Pinyin is given with tone numbers, syllable by syllable, as a standard modern edition prints
the poem for reading aloud (with the changed tones of 一 and 不). The third part of each text
names the characters the speech synthesiser would misread: position -> the syllable it speaks
instead.
"""

# The verse reader's 100 titles, by position in its list; positions 92 to 99 are prose.
TITLES = [
    # package 1: positions 0 to 19
    "白雪歌送武判官归京", "别董大", "泊船瓜洲", "长歌行", "敕勒歌", "出塞", "滁州西涧", "春日",
    "春望", "春晓", "春夜喜雨", "从军行", "登飞来峰", "登鹳雀楼", "独坐敬亭山", "枫桥夜泊",
    "逢雪宿芙蓉山主人", "芙蓉楼送辛渐", "赋得古原草送别", "古朗月行",
    # package 2: positions 20 to 39
    "观刈麦", "关雎", "归园田居", "过零丁洋", "寒食", "黄鹤楼", "黄鹤楼送孟浩然之广陵", "回乡偶书",
    "惠崇春江晓景", "记承天寺夜游", "蒹葭", "江南逢李龟年", "江畔独步寻花", "江雪", "静夜思",
    "九月九日忆山东兄弟", "绝句", "君子于役", "浪淘沙", "乐游原",
    # package 3: positions 40 to 59
    "凉州词", "六月二十七日望湖楼醉书", "陋室铭", "鹿柴", "论诗", "茅屋为秋风所破歌", "梅花",
    "悯农（一）", "悯农（二）", "墨梅", "破阵子为陈同甫赋壮词以寄之", "菩萨蛮书江西造口壁",
    "钱塘湖春行", "清明", "秋浦歌", "天净沙.秋思", "秋夕", "秋夜将晓出篱门迎凉有感", "塞下曲", "山行",
    # package 4: positions 60 to 79
    "四时田园杂兴", "示儿", "题临安邸", "题西林壁", "望洞庭", "望庐山瀑布", "望天门山", "望岳",
    "闻官军收河南河北", "闻王昌龄左迁龙标遥有此寄", "乌衣巷", "小池", "晓出净慈寺送林子方", "行路难",
    "宣州谢朓楼饯别校书叔云", "寻隐者不遇", "夜雨寄北", "己亥杂诗", "饮酒", "忆江南",
    # package 5: positions 80 to 99
    "饮湖上初晴后雨", "咏鹅", "咏柳", "游园不值", "游子吟", "渔歌子", "早发白帝城", "赠花卿",
    "赠汪伦", "竹里馆", "竹石", "左迁至蓝关示侄孙湘", "爱莲说", "三峡", "送东阳马生序",
    "始得西山宴游记", "桃花源记", "五柳先生传", "岳阳楼记", "醉翁亭记",
]

# The poems of verse package 1, by movie id: title, dynasty and poet, and the lines (each line
# two halves). Every text is (characters, pinyin, {position: syllable spoken instead}).
POEMS = {
    101: {
        "title": ("白雪歌送武判官归京", "bai2 xue3 ge1 song4 wu3 pan4 guan1 gui1 jing1", {}),
        "author": ("唐·岑参", "tang2 cen2 shen1", {1: "cen2", 2: "shen1"}),
        "lines": [
            (("北风卷地白草折", "bei3 feng1 juan3 di4 bai2 cao3 zhe2", {3: "di4"}),
             ("胡天八月即飞雪", "hu2 tian1 ba1 yue4 ji2 fei1 xue3", {})),
            (("忽如一夜春风来", "hu1 ru2 yi2 ye4 chun1 feng1 lai2", {2: "yi2"}),
             ("千树万树梨花开", "qian1 shu4 wan4 shu4 li2 hua1 kai1", {})),
            (("散入珠帘湿罗幕", "san4 ru4 zhu1 lian2 shi1 luo2 mu4", {}),
             ("狐裘不暖锦衾薄", "hu2 qiu2 bu4 nuan3 jin3 qin1 bo2", {6: "bo2"})),
            (("将军角弓不得控", "jiang1 jun1 jiao3 gong1 bu4 de2 kong4", {5: "de2"}),
             ("都护铁衣冷难着", "du1 hu4 tie3 yi1 leng3 nan2 zhuo2", {0: "du1", 6: "zhuo2"})),
            (("瀚海阑干百丈冰", "han4 hai3 lan2 gan1 bai3 zhang4 bing1", {}),
             ("愁云惨淡万里凝", "chou2 yun2 can3 dan4 wan4 li3 ning2", {})),
            (("中军置酒饮归客", "zhong1 jun1 zhi4 jiu3 yin4 gui1 ke4", {4: "yin4"}),
             ("胡琴琵琶与羌笛", "hu2 qin2 pi2 pa2 yu3 qiang1 di2", {2: "pi2", 3: "pa2"})),
            (("纷纷暮雪下辕门", "fen1 fen1 mu4 xue3 xia4 yuan2 men2", {}),
             ("风掣红旗冻不翻", "feng1 che4 hong2 qi2 dong4 bu4 fan1", {})),
            (("轮台东门送君去", "lun2 tai2 dong1 men2 song4 jun1 qu4", {}),
             ("去时雪满天山路", "qu4 shi2 xue3 man3 tian1 shan1 lu4", {})),
            (("山回路转不见君", "shan1 hui2 lu4 zhuan3 bu2 jian4 jun1", {4: "bu2"}),
             ("雪上空留马行处", "xue3 shang4 kong1 liu2 ma3 xing2 chu4", {})),
        ],
    },
    102: {
        "title": ("别董大", "bie2 dong3 da4", {}),
        "author": ("唐·高适", "tang2 gao1 shi4", {}),
        "lines": [
            (("千里黄云白日曛", "qian1 li3 huang2 yun2 bai2 ri4 xun1", {}),
             ("北风吹雁雪纷纷", "bei3 feng1 chui1 yan4 xue3 fen1 fen1", {})),
            (("莫愁前路无知己", "mo4 chou2 qian2 lu4 wu2 zhi1 ji3", {}),
             ("天下谁人不识君", "tian1 xia4 shui2 ren2 bu4 shi2 jun1", {5: "shi2"})),
        ],
    },
}

# Tone marks for showing pinyin: tone-numbered syllable -> marked syllable.
_MARKS = {"a": "āáǎà", "e": "ēéěè", "i": "īíǐì", "o": "ōóǒò", "u": "ūúǔù", "ü": "ǖǘǚǜ"}


def marked(syllable):
    """'zhuo2' -> 'zhuó'."""
    base, tone = syllable[:-1].replace("v", "ü"), int(syllable[-1])
    if tone == 5:
        return base
    for v in ("a", "e", "ou"):
        if v in base:
            i = base.index(v)
            break
    else:
        i = max(base.rfind(c) for c in "iouü")
    return base[:i] + _MARKS[base[i]][tone - 1] + base[i + 1:]


def spoken(text):
    """The text the synthesiser reads: characters, with the overridden ones as pinyin."""
    chars, _pinyin, speak = text
    out = ""
    for i, c in enumerate(c for c in chars if c != "·"):
        out += (" %s " % speak[i]) if i in speak else c
    return " ".join(out.split())
